# The host's audio device backend; the virtual sound card hands it what it plays.
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/host_audio.cpp)
target_link_libraries(demo_lib PUBLIC SDL2::SDL2)
