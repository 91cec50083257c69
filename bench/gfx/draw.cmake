demo_add_bench(bench_gfx_draw ${CMAKE_CURRENT_LIST_DIR}/bench_draw.cpp)
