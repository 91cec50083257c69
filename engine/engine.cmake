target_sources(demo_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/numeric.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyframes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_tiled.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_keyed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_blocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/procedural.cpp)
