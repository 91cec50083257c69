demo_add_scene_test(test_scene6 ${CMAKE_CURRENT_LIST_DIR}/test_scene6.cpp)
