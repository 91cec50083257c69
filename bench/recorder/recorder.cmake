demo_add_bench(bench_recorder_zmbv ${CMAKE_CURRENT_LIST_DIR}/bench_zmbv.cpp)
