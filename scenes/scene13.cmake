target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene13.cpp)
# The build date of the credits lives in one source that the build writes
# (build/scenes/credits_date.cpp), so that nothing else is compiled again when it changes and
# a configure step changes nothing. It is written when a file the show's library is built from
# changes (any file of the folders of its sources), or when the SOURCE_DATE_EPOCH of the
# configure step does; the WebAssembly build compiles the native build's, so that both show
# the same date. Set up at the end of the top directory, where the library is whole.
function(demo_credits_date)
  set(date_source ${CMAKE_BINARY_DIR}/scenes/credits_date.cpp)
  if(EMSCRIPTEN)
    target_sources(demo_lib PRIVATE ${DEMO_NATIVE_DIR}/scenes/credits_date.cpp)
    return()
  endif()
  get_target_property(sources demo_lib SOURCES)
  set(folders)
  foreach(source ${sources})
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${source}" NORMALIZE generated)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${source}" NORMALIZE ours)
    if(ours AND NOT generated)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} "${source}")
      string(REGEX REPLACE "/.*" "" folder "${relative}")
      list(APPEND folders ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(inputs)
  foreach(folder ${folders})
    file(GLOB_RECURSE files ${CMAKE_SOURCE_DIR}/${folder}/*)
    list(APPEND inputs ${files})
  endforeach()
  # Rewritten only when the epoch changes, so that its time stamp tells the build when.
  set(epoch_file ${CMAKE_BINARY_DIR}/scenes/credits_date.epoch)
  file(CONFIGURE OUTPUT ${epoch_file} CONTENT "$ENV{SOURCE_DATE_EPOCH}\n")
  set(script ${CMAKE_SOURCE_DIR}/tools/build_date/credits_date.cmake)
  add_custom_command(
    OUTPUT ${date_source}
    COMMAND ${CMAKE_COMMAND} -DEPOCH_FILE=${epoch_file} -DOUTPUT=${date_source} -P ${script}
    DEPENDS ${script} ${epoch_file} ${inputs}
    COMMENT "Writing the credits' build date"
    VERBATIM)
  add_custom_target(credits_date DEPENDS ${date_source})
  add_dependencies(demo_lib credits_date)
  target_sources(demo_lib PRIVATE ${date_source})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL demo_credits_date)
