target_sources(demo_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/blit_clip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raw_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunked_image.cpp)
