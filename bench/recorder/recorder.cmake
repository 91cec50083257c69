demo_add_bench(bench_recorder_zmbv ${CMAKE_CURRENT_LIST_DIR}/bench_zmbv.cpp)
# compact_intervals: the compact encoder's key-frame intervals on the show's frames, encoded by
# a number of threads side by side (bench/recorder/compact.sh runs it).
add_executable(compact_intervals ${CMAKE_CURRENT_LIST_DIR}/compact_intervals.cpp)
target_link_libraries(compact_intervals PRIVATE demo_lib)
target_compile_definitions(compact_intervals PRIVATE DEMO_DATA_DIR="${DEMO_OUTPUT_DIR}")
add_dependencies(compact_intervals demo_data)
