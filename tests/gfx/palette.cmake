demo_add_test(test_gfx_palette ${CMAKE_CURRENT_LIST_DIR}/test_palette.cpp)
demo_add_test(test_gfx_palette_file ${CMAKE_CURRENT_LIST_DIR}/test_palette_file.cpp)
