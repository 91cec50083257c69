# demo_runner: the show pass by pass on the simulated PC, for the stills tool, the scene
# benchmark and the scene tests.
add_library(demo_runner STATIC ${CMAKE_CURRENT_LIST_DIR}/show_runner.cpp)
target_link_libraries(demo_runner PUBLIC demo_lib)
