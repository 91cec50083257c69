demo_add_scene_test(test_scene4 ${CMAKE_CURRENT_LIST_DIR}/test_scene4.cpp)
