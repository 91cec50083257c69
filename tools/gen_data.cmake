# gen_data: the generator of every data file of the show (sounds, sprite
# sheet, Sun picture, glyph sheet). A normal build runs it, so the files are
# always beside the program in the build folder, with PNG previews in
# previews/.
# Not in the WebAssembly build (the data files come from the native build).
if(EMSCRIPTEN)
  return()
endif()
add_executable(gen_data
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/gen_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/dsp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/wav_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/sounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/sprites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/sun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gen_data/previews.cpp)
target_include_directories(gen_data PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(gen_data PRIVATE demo_png)

set(DEMO_DATA_SOUNDS touche vent choc souffle espace coeur cristal gronde goutte craque sonde
    bip plat rembob tictac)
set(DEMO_DATA_FILES
  ${DEMO_OUTPUT_DIR}/images/choc.raw ${DEMO_OUTPUT_DIR}/images/choc.pal
  ${DEMO_OUTPUT_DIR}/images/soleil.raw ${DEMO_OUTPUT_DIR}/images/soleil.pal
  ${DEMO_OUTPUT_DIR}/font2/font.raw
  ${DEMO_OUTPUT_DIR}/previews/data-sprites.png ${DEMO_OUTPUT_DIR}/previews/data-sun.png
  ${DEMO_OUTPUT_DIR}/previews/data-font.png)
foreach(sound ${DEMO_DATA_SOUNDS})
  list(APPEND DEMO_DATA_FILES ${DEMO_OUTPUT_DIR}/audios/${sound}.wav)
endforeach()

add_custom_command(
  OUTPUT ${DEMO_DATA_FILES}
  COMMAND gen_data ${DEMO_OUTPUT_DIR} ${DEMO_OUTPUT_DIR}/previews
  DEPENDS gen_data
  COMMENT "Generating the show's data files"
  VERBATIM)
add_custom_target(demo_data ALL DEPENDS ${DEMO_DATA_FILES})
