demo_add_bench(bench_engine_texture ${CMAKE_CURRENT_LIST_DIR}/bench_texture.cpp)
