demo_add_bench(bench_recorder_zmbv ${CMAKE_CURRENT_LIST_DIR}/bench_zmbv.cpp)
# compact_span: the compact encoder on a span of the show's frames, on one thread
# (bench/recorder/compact.sh runs it).
add_executable(compact_span ${CMAKE_CURRENT_LIST_DIR}/compact_span.cpp)
target_link_libraries(compact_span PRIVATE demo_lib)
target_compile_definitions(compact_span PRIVATE DEMO_DATA_DIR="${DEMO_OUTPUT_DIR}")
add_dependencies(compact_span demo_data)
