# The WebAssembly build of the show (DEMO_WASM): build/wasm, configured with emcmake from these
# sources and built with every build of this folder, after the data files, glyph tables and
# credits' date it packs and compiles. It makes the show's library and tools/pass_hashes.js
# with its .wasm and its packed data (.data); the test wasm_pass_hashes_equal_native compares
# it with the native pass_hashes. Debian's emscripten and Node only: nothing is downloaded, no
# port is used.
if(NOT DEMO_WASM)
  return()
endif()
include(ExternalProject)
set(DEMO_WASM_DIR ${CMAKE_BINARY_DIR}/wasm)
ExternalProject_Add(demo_wasm
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${DEMO_WASM_DIR}
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${DEMO_NODE_PATH}
    ${DEMO_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G ${CMAKE_GENERATOR}
    -DCMAKE_BUILD_TYPE=Release
    -DDEMO_NATIVE_DIR=${CMAKE_BINARY_DIR}
    -DDEMO_NODE_PATH=${DEMO_NODE_PATH}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS demo_data font_glyph_tables)
# The credits' date source, made at the end of the configuration (scenes/scene13.cmake).
add_dependencies(demo_wasm credits_date)
