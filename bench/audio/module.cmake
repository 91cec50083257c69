# Module player render speed against openmpt123 on a 16-channel module.
demo_add_bench(bench_audio_module ${CMAKE_CURRENT_LIST_DIR}/bench_module.cpp)
target_link_libraries(bench_audio_module PRIVATE demo_test_support)  # the module is written by support/
target_compile_definitions(bench_audio_module PRIVATE DEMO_BUILD_DIR="${CMAKE_BINARY_DIR}")
