# pass_hashes: the whole show's hashes pass by pass (frame, palette, sound), or its pass times
# per scene; built natively and for WebAssembly, where Node runs it on the data files the
# native build made, packed beside it (pass_hashes.data).
add_executable(pass_hashes ${CMAKE_CURRENT_LIST_DIR}/pass_hashes.cpp)
target_link_libraries(pass_hashes PRIVATE demo_lib)
if(EMSCRIPTEN)
  target_compile_definitions(pass_hashes PRIVATE DEMO_DATA_DIR="/")
  # Node loads the .wasm synchronously (its fetch cannot read a file path) and finds it and
  # the data beside the script (pass_hashes_node.js).
  set_target_properties(pass_hashes PROPERTIES LINK_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/pass_hashes_node.js")
  target_link_options(pass_hashes PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
    "SHELL:--extern-pre-js ${CMAKE_CURRENT_LIST_DIR}/pass_hashes_node.js")
  demo_pack_data(pass_hashes)
else()
  target_compile_definitions(pass_hashes PRIVATE DEMO_DATA_DIR="${DEMO_OUTPUT_DIR}")
  add_dependencies(pass_hashes demo_data)
endif()
