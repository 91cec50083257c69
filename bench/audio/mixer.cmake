demo_add_bench(bench_audio_mixer ${CMAKE_CURRENT_LIST_DIR}/mixer_bench.cpp)

# The live sound path on the real clock (a program of its own, not a Google Benchmark).
# Its WAV files come from the WAV builder of support/, in a scratch folder removed at the end.
add_executable(bench_audio_mixer_live ${CMAKE_CURRENT_LIST_DIR}/mixer_live.cpp)
# demo_host: DEMO_AUDIO may name a device.
target_link_libraries(bench_audio_mixer_live PRIVATE demo_host demo_test_support)
