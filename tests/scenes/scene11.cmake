demo_add_scene_test(test_scene11 ${CMAKE_CURRENT_LIST_DIR}/test_scene11.cpp)
