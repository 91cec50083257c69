target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene13.cpp)
# The build date of the credits, taken once by the configuration (DEMO_BUILD_DATE and
# DEMO_BUILD_TIME, top level) so that every program of one build shows the same one.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/scene13.cpp DIRECTORY ${CMAKE_SOURCE_DIR}
  PROPERTIES COMPILE_DEFINITIONS "DEMO_BUILD_DATE=\"${DEMO_BUILD_DATE}\";DEMO_BUILD_TIME=\"${DEMO_BUILD_TIME}\"")
