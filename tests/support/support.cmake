# The tests of what the tests share (support/, the library demo_add_test links into every test
# program), with a probe program that gives them fresh processes.
add_executable(temp_files_probe ${CMAKE_CURRENT_LIST_DIR}/temp_files_probe.cpp)
target_link_libraries(temp_files_probe PRIVATE demo_test_support)

demo_add_test(test_support ${CMAKE_CURRENT_LIST_DIR}/test_wav_file.cpp ${CMAKE_CURRENT_LIST_DIR}/test_temp_files.cpp)
target_compile_definitions(test_support PRIVATE TEMP_FILES_PROBE="$<TARGET_FILE:temp_files_probe>")
add_dependencies(test_support temp_files_probe)
