# recording_diff: the passes at which two recordings differ, chunk by chunk and (with ffmpeg's
# framemd5 of both) picture by picture; tools/compare_recordings.sh runs it with ffmpeg.
# A native tool only: it reads recordings made here.
if(EMSCRIPTEN)
  return()
endif()
add_executable(recording_diff ${CMAKE_CURRENT_LIST_DIR}/recording_diff.cpp)
target_link_libraries(recording_diff PRIVATE demo_lib)
