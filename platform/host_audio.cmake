# The host's audio output without a sound library (WAV file, pull device); the virtual sound
# card hands it what it plays. The SDL2 device backend is in demo_host (host.cmake).
# Not in the WebAssembly build (a host audio output, threads).
if(EMSCRIPTEN)
  return()
endif()
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/host_audio.cpp)
