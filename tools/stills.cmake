# stills: PNG contact sheets of chosen passes of the show, pixel for pixel the recorded frames.
# Not in the WebAssembly build (writes PNG files (libpng)).
if(EMSCRIPTEN)
  return()
endif()
add_executable(stills ${CMAKE_CURRENT_LIST_DIR}/stills.cpp)
target_link_libraries(stills PRIVATE demo_lib demo_png)
target_compile_definitions(stills PRIVATE DEMO_DATA_DIR="${DEMO_OUTPUT_DIR}")
add_dependencies(stills demo_data)

# docs/scenes.png, the contact sheet in the README: the stills each scene's definition names.
# cmake --build build --target docs_stills
add_custom_target(docs_stills
  COMMAND stills --columns 4 --scene-stills ${CMAKE_SOURCE_DIR}/docs/scenes.png
  DEPENDS stills
  COMMENT "Writing the scenes' contact sheet into docs/scenes.png"
  VERBATIM)
