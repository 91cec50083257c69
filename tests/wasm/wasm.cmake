# The WebAssembly build against the native one, pass by pass over the whole show: registered
# whenever the WebAssembly build is (emscripten installed), and failing, never skipping, when
# a hash differs or either side does not run.
if(NOT TARGET demo_wasm)
  return()
endif()
add_test(NAME wasm_pass_hashes_equal_native
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/compare_pass_hashes.sh
    $<TARGET_FILE:pass_hashes> ${DEMO_NODE} ${CMAKE_BINARY_DIR}/wasm/tools/pass_hashes.js)
set_tests_properties(wasm_pass_hashes_equal_native PROPERTIES TIMEOUT 900)
