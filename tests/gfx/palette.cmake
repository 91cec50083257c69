demo_add_test(test_gfx_palette ${CMAKE_CURRENT_LIST_DIR}/test_palette.cpp)
