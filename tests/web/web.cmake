# The page's server against ordinary and hostile requests on 127.0.0.1 (Node alone); the web
# page in headless Chromium against the native pass runner, at the sizes of real screens, and
# its recordings against the native program's files:
# registered when the WebAssembly build is (emscripten installed) and a Chromium is found, and
# failing, never skipping, on any difference.
if(DEMO_NODE)
  add_test(NAME web_server_refuses_what_it_must
    COMMAND ${DEMO_NODE} ${CMAKE_CURRENT_LIST_DIR}/serve_test.js ${CMAKE_SOURCE_DIR}/web/serve.js)
  set_tests_properties(web_server_refuses_what_it_must PROPERTIES TIMEOUT 300)
endif()

find_program(DEMO_CHROMIUM NAMES chromium-headless-shell chromium chromium-browser)
if(NOT TARGET demo_wasm OR NOT DEMO_CHROMIUM)
  return()
endif()
set(page_args ${CMAKE_BINARY_DIR}/wasm/page ${CMAKE_SOURCE_DIR}/web/serve.js $<TARGET_FILE:pass_hashes>
  ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR})
# Run alone, since it measures the page's pace in real time.
add_test(NAME browser_page_equals_native
  COMMAND ${CMAKE_COMMAND} -E env CHROMIUM=${DEMO_CHROMIUM}
    ${DEMO_NODE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.js ${page_args} ${CMAKE_BINARY_DIR}/wasm/show.html)
set_tests_properties(browser_page_equals_native PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
add_test(NAME browser_page_fits_every_screen
  COMMAND ${CMAKE_COMMAND} -E env CHROMIUM=${DEMO_CHROMIUM}
    ${DEMO_NODE} ${CMAKE_CURRENT_LIST_DIR}/page_layout_test.js ${page_args})
set_tests_properties(browser_page_fits_every_screen PROPERTIES TIMEOUT 600)
add_test(NAME browser_page_records_as_native
  COMMAND ${CMAKE_COMMAND} -E env CHROMIUM=${DEMO_CHROMIUM}
    ${DEMO_NODE} ${CMAKE_CURRENT_LIST_DIR}/record_test.js ${CMAKE_BINARY_DIR}/wasm/page
    ${CMAKE_SOURCE_DIR}/web/serve.js $<TARGET_FILE:demo> ${CMAKE_BINARY_DIR}/wasm/show.html)
set_tests_properties(browser_page_records_as_native PROPERTIES TIMEOUT 300)
