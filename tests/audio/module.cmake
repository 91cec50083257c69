# Module player tests: small modules built by the tests, and real files against openmpt123.
demo_add_test(test_audio_module_fixtures
  ${CMAKE_CURRENT_LIST_DIR}/test_module_fixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_wav.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3m_writer.cpp)
demo_add_test(test_audio_module_song
  ${CMAKE_CURRENT_LIST_DIR}/test_module_song.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3m_writer.cpp)
demo_add_test(test_audio_module_channel
  ${CMAKE_CURRENT_LIST_DIR}/test_module_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3m_writer.cpp)
