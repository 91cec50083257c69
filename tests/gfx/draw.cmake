demo_add_test(test_gfx_draw ${CMAKE_CURRENT_LIST_DIR}/test_draw.cpp)
