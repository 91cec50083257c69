# The layer order of the source tree, read from its #include lines.
demo_add_test(test_layers ${CMAKE_CURRENT_LIST_DIR}/test_layers.cpp)
