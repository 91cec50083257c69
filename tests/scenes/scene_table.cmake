demo_add_scene_test(test_scene_table ${CMAKE_CURRENT_LIST_DIR}/test_scene_table.cpp)
