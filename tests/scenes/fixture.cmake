# The scene test fixture, and demo_add_scene_test(name source...): a scene test program on it.
add_library(demo_scene_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/scene_fixture.cpp)
target_link_libraries(demo_scene_fixture PUBLIC demo_lib demo_test_support GTest::gtest)
target_compile_definitions(demo_scene_fixture PRIVATE DEMO_BUILD_DIR="${CMAKE_BINARY_DIR}")

function(demo_add_scene_test name)
  demo_add_test(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE demo_scene_fixture)
  add_dependencies(${name} demo_data)
endfunction()
