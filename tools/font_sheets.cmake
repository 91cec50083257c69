# font_sheets: PNG contact sheets of the four built-in glyph sets and a sample caption frame.
add_executable(font_sheets ${CMAKE_CURRENT_LIST_DIR}/font_sheets.cpp)
target_link_libraries(font_sheets PRIVATE demo_lib demo_png)
