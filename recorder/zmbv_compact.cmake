# The compact recording's encoder, on zlib. The WebAssembly build has no zlib (it uses no
# emscripten port): it leaves the encoder out and records only the default format.
if(EMSCRIPTEN)
  target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/zmbv_compact_none.cpp)
  return()
endif()
find_package(ZLIB REQUIRED)
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/zmbv_compact.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/zmbv_compact_search.cpp)
target_link_libraries(demo_lib PUBLIC ZLIB::ZLIB)
# The motion search is the hot loop of a compact recording: optimized in every build type, so
# that a Debug build (the sanitizers' run of the tests) records the whole show in minutes.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/zmbv_compact.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/zmbv_compact_search.cpp PROPERTIES COMPILE_OPTIONS -O2)
