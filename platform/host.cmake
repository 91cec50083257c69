# The host backends: the window, headless input (and the terminal's mode), the SDL2 audio device. The only library that
# links SDL2; programs that open a window or a sound device link it, the rest demo_lib alone.
# Not in the WebAssembly build (SDL2, threads).
if(EMSCRIPTEN)
  return()
endif()
add_library(demo_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/host_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_audio_sdl.cpp)
target_link_libraries(demo_host PUBLIC demo_lib SDL2::SDL2)
