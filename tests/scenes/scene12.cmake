demo_add_scene_test(test_scene12 ${CMAKE_CURRENT_LIST_DIR}/test_scene12.cpp)
