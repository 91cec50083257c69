demo_add_scene_test(test_scene9 ${CMAKE_CURRENT_LIST_DIR}/test_scene9.cpp)
