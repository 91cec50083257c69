# Module player render speed against openmpt123 on a 16-channel module.
demo_add_bench(bench_audio_module
  ${CMAKE_CURRENT_LIST_DIR}/bench_module.cpp
  ${CMAKE_SOURCE_DIR}/tests/audio/s3m_writer.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/temp_files.cpp)
target_compile_definitions(bench_audio_module PRIVATE DEMO_BUILD_DIR="${CMAKE_BINARY_DIR}")
