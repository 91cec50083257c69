# The host backends and the process entry: the program `demo`, built beside its data files.
add_library(demo_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/host_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_keys.cpp)
target_link_libraries(demo_host PUBLIC demo_lib SDL2::SDL2)

add_executable(demo ${CMAKE_CURRENT_LIST_DIR}/host_main.cpp)
target_link_libraries(demo PRIVATE demo_host)
set_target_properties(demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DEMO_OUTPUT_DIR})
