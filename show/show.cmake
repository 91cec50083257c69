# The show on top: its one pass with the start-up and shutdown around it, the order of its
# scenes and their sequencer, the program's two drivers and its report, the recording's progress
# line, the machine as the show boots it, and the show on the simulated PC for the headless drivers.
target_sources(demo_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/show.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_grab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sequencer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_file_notices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_rescue.cpp)
