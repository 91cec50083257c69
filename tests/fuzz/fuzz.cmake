# The fuzz targets: the loaders, BLASTER, the option words, and the recorder (the AVI writer
# and the ZMBV encoder, read back through the tests' own decoder). Each target's entry point
# builds two ways: with -DDEMO_FUZZ=ON (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) as fuzz_<name>, which .ci/run and bench/fuzz.sh run; and in the
# ordinary test build as fuzz_replay_<name>, a test that feeds it the seeds and every input
# that ever made a target fail (regressions/<name>/).
set(DEMO_FUZZ_TARGETS wav module image glyph blaster options recorder)
set(fuzz_dir ${CMAKE_SOURCE_DIR}/tests/fuzz)
find_package(ZLIB REQUIRED)

foreach(name ${DEMO_FUZZ_TARGETS})
  set(sources ${fuzz_dir}/fuzz_${name}.cpp ${fuzz_dir}/fuzz_support.cpp
              ${CMAKE_SOURCE_DIR}/support/temp_files.cpp)
  set(libraries demo_lib)
  if(name STREQUAL "recorder")
    list(APPEND sources ${fuzz_dir}/zmbv_decoder.cpp)
    list(APPEND libraries ZLIB::ZLIB)
  endif()
  if(DEMO_FUZZ)
    if(name STREQUAL "recorder")
      # The harness's own loops over whole pictures (the script, the expected pixels, the
      # decoder) are no coverage worth following: left uninstrumented, the target runs twice
      # as fast.
      set_source_files_properties(${fuzz_dir}/fuzz_recorder.cpp ${fuzz_dir}/zmbv_decoder.cpp PROPERTIES
                                  COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp,inline-8bit-counters,pc-table")
    endif()
    add_executable(fuzz_${name} ${sources})
    target_link_libraries(fuzz_${name} PRIVATE ${libraries})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  else()
    add_executable(fuzz_replay_${name} ${sources} ${fuzz_dir}/replay_main.cpp)
    target_link_libraries(fuzz_replay_${name} PRIVATE ${libraries})
    set(inputs ${fuzz_dir}/seeds/${name})
    if(EXISTS ${fuzz_dir}/regressions/${name})
      list(APPEND inputs ${fuzz_dir}/regressions/${name})
    endif()
    add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay_${name} ${inputs})
  endif()
endforeach()

if(DEMO_FUZZ)
  # The recorder compares pixels and match lengths, not magic values: tracing its comparisons
  # guides nothing and costs the recorder's target half its speed. Its edges stay covered.
  file(GLOB recorder_sources ${CMAKE_SOURCE_DIR}/recorder/*.cpp)
  set_source_files_properties(${recorder_sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp")
endif()

if(NOT DEMO_FUZZ)
  # The show's own data files are inputs too.
  add_dependencies(fuzz_replay_wav demo_data)
  add_dependencies(fuzz_replay_glyph demo_data)
  add_test(NAME fuzz_replay_data_sounds COMMAND fuzz_replay_wav ${DEMO_OUTPUT_DIR}/audios)
  add_test(NAME fuzz_replay_data_glyphs COMMAND fuzz_replay_glyph ${DEMO_OUTPUT_DIR}/font2/font.raw)
  # The module player's own modules (tests/audio/module.cmake), and the shared S3M fixtures
  # where that folder exists.
  add_dependencies(fuzz_replay_module test_modules)
  add_test(NAME fuzz_replay_own_modules COMMAND fuzz_replay_module ${DEMO_TEST_MODULES_DIR})
  if(EXISTS ${DEMO_SHARED_DIR}/fixtures/s3m)
    add_test(NAME fuzz_replay_fixture_modules COMMAND fuzz_replay_module ${DEMO_SHARED_DIR}/fixtures/s3m)
  else()
    list(APPEND demo_tests_left_out fuzz_replay_fixture_modules)
  endif()
endif()
