# font_sheets: PNG contact sheets of the four built-in glyph sets and a sample caption frame.
# Not in the WebAssembly build (writes PNG files (libpng)).
if(EMSCRIPTEN)
  return()
endif()
add_executable(font_sheets ${CMAKE_CURRENT_LIST_DIR}/font_sheets.cpp)
target_link_libraries(font_sheets PRIVATE demo_lib demo_png)
# Rewrites the pictures shown in the README (docs/): cmake --build . --target font_sheets_docs
add_custom_target(font_sheets_docs
  COMMAND font_sheets ${CMAKE_SOURCE_DIR}/docs
  DEPENDS font_sheets
  COMMENT "Writing the glyph sheets and the caption frame into docs/"
  VERBATIM)
