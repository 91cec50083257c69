# Fonts, text and captions; the glyph tables are generated from the text art in gfx/glyphs/.
if(EMSCRIPTEN)
  # The WebAssembly build compiles the tables the native build generated.
  set(FONT_GLYPH_TABLES ${DEMO_NATIVE_DIR}/gfx/font_glyph_tables.cpp)
else()
  add_executable(font_glyphgen ${CMAKE_CURRENT_LIST_DIR}/glyphs/glyphgen.cpp)

  set(FONT_GLYPH_ART
    ${CMAKE_CURRENT_LIST_DIR}/glyphs/small.txt
    ${CMAKE_CURRENT_LIST_DIR}/glyphs/medium.txt
    ${CMAKE_CURRENT_LIST_DIR}/glyphs/large.txt
    ${CMAKE_CURRENT_LIST_DIR}/glyphs/title.txt)
  set(FONT_GLYPH_TABLES ${CMAKE_CURRENT_BINARY_DIR}/font_glyph_tables.cpp)
  add_custom_command(
    OUTPUT ${FONT_GLYPH_TABLES}
    COMMAND font_glyphgen ${FONT_GLYPH_TABLES} ${FONT_GLYPH_ART}
    DEPENDS font_glyphgen ${FONT_GLYPH_ART}
    COMMENT "Generating the glyph tables from gfx/glyphs/*.txt"
    VERBATIM)
  # demo_lib lives in the top directory, so the generation runs through a target of this one.
  add_custom_target(font_glyph_tables DEPENDS ${FONT_GLYPH_TABLES})
  add_dependencies(demo_lib font_glyph_tables)
endif()

target_sources(demo_lib PRIVATE
  ${FONT_GLYPH_TABLES}
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caption.cpp)
