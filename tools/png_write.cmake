# demo_png: the PNG writer every picture-writing tool links (libpng).
# Not in the WebAssembly build (libpng).
if(EMSCRIPTEN)
  return()
endif()
add_library(demo_png STATIC ${CMAKE_CURRENT_LIST_DIR}/png_write.cpp)
target_include_directories(demo_png PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(demo_png PUBLIC PNG::PNG)
