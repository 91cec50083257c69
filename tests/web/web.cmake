# The web page in headless Chromium against the native pass runner: registered when the
# WebAssembly build is (emscripten installed) and a Chromium is found, and failing, never
# skipping, on any difference. Run alone, since it measures the page's pace in real time.
find_program(DEMO_CHROMIUM NAMES chromium-headless-shell chromium chromium-browser)
if(NOT TARGET demo_wasm OR NOT DEMO_CHROMIUM)
  return()
endif()
add_test(NAME browser_page_equals_native
  COMMAND ${CMAKE_COMMAND} -E env CHROMIUM=${DEMO_CHROMIUM}
    ${DEMO_NODE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.js ${CMAKE_BINARY_DIR}/wasm/web
    ${CMAKE_SOURCE_DIR}/web/serve.js $<TARGET_FILE:pass_hashes> ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(browser_page_equals_native PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
