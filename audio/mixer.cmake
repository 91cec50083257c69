# The card driver, the mixer with its voices and ring, the WAV loader and the sample interface.
target_sources(demo_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/voice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/release.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples.cpp)
