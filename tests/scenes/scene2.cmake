demo_add_scene_test(test_scene2 ${CMAKE_CURRENT_LIST_DIR}/test_scene2.cpp)
