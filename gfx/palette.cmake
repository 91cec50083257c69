target_sources(demo_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/palette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_ramps.cpp)
