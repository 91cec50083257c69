# bench_scenes: every scene over its whole run, headless on the simulated clock, without the
# recorder; per scene the mean and worst frame step (draw and present).
add_executable(bench_scenes ${CMAKE_CURRENT_LIST_DIR}/bench_scenes.cpp)
target_link_libraries(bench_scenes PRIVATE demo_lib)
target_compile_definitions(bench_scenes PRIVATE DEMO_DATA_DIR="${DEMO_OUTPUT_DIR}")
add_dependencies(bench_scenes demo_data)
