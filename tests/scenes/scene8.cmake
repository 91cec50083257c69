demo_add_scene_test(test_scene8 ${CMAKE_CURRENT_LIST_DIR}/test_scene8.cpp)
