# The golden trace of the whole show (show_trace.txt: per scene, its passes' frame, palette and
# sound hashes folded into one), compared by test_golden_trace with what pass_hashes --trace
# prints now. A change that moves the show's frames or sound on every build alike fails it;
# when the change is meant, `cmake --build build --target golden_trace` rewrites the file, and
# its diff is reviewed like code.
demo_add_test(test_golden_trace ${CMAKE_CURRENT_LIST_DIR}/test_golden_trace.cpp)
target_compile_definitions(test_golden_trace PRIVATE
  PASS_HASHES="$<TARGET_FILE:pass_hashes>" GOLDEN_TRACE="${CMAKE_CURRENT_LIST_DIR}/show_trace.txt")
add_dependencies(test_golden_trace pass_hashes)

add_custom_target(golden_trace
  COMMAND sh -c "\"$0\" --trace > \"$1\"" $<TARGET_FILE:pass_hashes> ${CMAKE_CURRENT_LIST_DIR}/show_trace.txt
  DEPENDS pass_hashes
  COMMENT "Rewriting the show's golden trace, tests/golden/show_trace.txt"
  VERBATIM)
