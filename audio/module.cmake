# Tracker module player (S3M): loader, song sequencer, channel effects, tables, renderer.
target_sources(demo_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/module_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_song.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_api.cpp)
