demo_add_scene_test(test_scene5 ${CMAKE_CURRENT_LIST_DIR}/test_scene5.cpp)
