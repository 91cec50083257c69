# The README's configure steps in turn on one scratch build folder (configured, not built):
# they change no compiler flag or build rule of each other's, write no new build date unless
# SOURCE_DATE_EPOCH changes, and the web page's works after a folder was configured without
# the WebAssembly build (only checked where emscripten and Node are installed).
if(DEMO_EMCMAKE AND DEMO_NODE)
  set(web yes)
else()
  set(web no)
endif()
add_test(NAME readme_configure_steps_share_one_build
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/configure_steps.sh ${CMAKE_SOURCE_DIR} ${CMAKE_COMMAND} ${web})
set_tests_properties(readme_configure_steps_share_one_build PROPERTIES TIMEOUT 600)
