# The program `demo`: the process entry over the host backends, built beside its data files.
# The statistics writer it calls is part of the show's library.
# Not in the WebAssembly build (the program runs on the host backends).
if(EMSCRIPTEN)
  return()
endif()
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/show_stats.cpp)

add_executable(demo ${CMAKE_CURRENT_LIST_DIR}/process_main.cpp)
target_link_libraries(demo PRIVATE demo_host)
set_target_properties(demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DEMO_OUTPUT_DIR})
