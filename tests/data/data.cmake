# Data-file tests: the generator's output, checked byte for byte and by format,
# and read back through the show's own loaders.
demo_add_test(test_data_files ${CMAKE_CURRENT_LIST_DIR}/test_data.cpp ${CMAKE_CURRENT_LIST_DIR}/data_files.cpp)
target_compile_definitions(test_data_files PRIVATE GEN_DATA_EXE="$<TARGET_FILE:gen_data>")
add_dependencies(test_data_files gen_data demo_data)

demo_add_test(test_data_loaders ${CMAKE_CURRENT_LIST_DIR}/test_data_loaders.cpp
              ${CMAKE_CURRENT_LIST_DIR}/data_files.cpp)
target_compile_definitions(test_data_loaders PRIVATE GEN_DATA_EXE="$<TARGET_FILE:gen_data>")
add_dependencies(test_data_loaders demo_data)
