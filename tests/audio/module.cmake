# Module player tests: small modules built by the tests, and real files against openmpt123.
# The modules come from the S3M writer of support/ (linked into every test).
demo_add_test(test_audio_module_fixtures
  ${CMAKE_CURRENT_LIST_DIR}/test_module_fixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_wav.cpp)
demo_add_test(test_audio_module_song ${CMAKE_CURRENT_LIST_DIR}/test_module_song.cpp)
demo_add_test(test_audio_module_channel ${CMAKE_CURRENT_LIST_DIR}/test_module_channel.cpp)
