# Module player tests: small modules built by the tests (the S3M writer of support/); the player's own modules, which
# gen_test_modules writes into tests/modules/ at build time, against openmpt123; and real-world
# files of the shared fixtures folder, where that folder exists.
add_executable(gen_test_modules
  ${CMAKE_CURRENT_LIST_DIR}/gen_test_modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_set.cpp)
target_link_libraries(gen_test_modules PRIVATE demo_test_support)
set(DEMO_TEST_MODULES_DIR ${CMAKE_CURRENT_BINARY_DIR}/modules)
add_custom_command(
  OUTPUT ${DEMO_TEST_MODULES_DIR}.txt
  COMMAND gen_test_modules ${DEMO_TEST_MODULES_DIR}
  DEPENDS gen_test_modules
  COMMENT "Writing the module player's own modules into ${DEMO_TEST_MODULES_DIR}"
  VERBATIM)
add_custom_target(test_modules ALL DEPENDS ${DEMO_TEST_MODULES_DIR}.txt)

set(module_files
  ${CMAKE_CURRENT_LIST_DIR}/module_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_wav.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_set.cpp)
demo_add_test(test_audio_module_own ${CMAKE_CURRENT_LIST_DIR}/test_module_own.cpp ${module_files})
target_compile_definitions(test_audio_module_own PRIVATE DEMO_TEST_MODULES_DIR="${DEMO_TEST_MODULES_DIR}")
add_dependencies(test_audio_module_own test_modules)
if(EXISTS ${DEMO_SHARED_DIR}/fixtures/s3m)
  demo_add_test(test_audio_module_fixtures ${CMAKE_CURRENT_LIST_DIR}/test_module_fixtures.cpp ${module_files})
else()
  list(APPEND demo_tests_left_out "ModuleFixtures.*")
endif()
demo_add_test(test_audio_module_song ${CMAKE_CURRENT_LIST_DIR}/test_module_song.cpp)
demo_add_test(test_audio_module_channel ${CMAKE_CURRENT_LIST_DIR}/test_module_channel.cpp)
