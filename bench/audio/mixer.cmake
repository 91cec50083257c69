demo_add_bench(bench_audio_mixer ${CMAKE_CURRENT_LIST_DIR}/mixer_bench.cpp)
