demo_add_test(test_gfx_fonts ${CMAKE_CURRENT_LIST_DIR}/test_fonts.cpp)
demo_add_test(test_gfx_text ${CMAKE_CURRENT_LIST_DIR}/test_text.cpp)
demo_add_test(test_gfx_caption ${CMAKE_CURRENT_LIST_DIR}/test_caption.cpp)
