demo_add_scene_test(test_scene10 ${CMAKE_CURRENT_LIST_DIR}/test_scene10.cpp)
