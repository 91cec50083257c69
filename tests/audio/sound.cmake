# Sound tests: the card driver on the virtual card, the mixer, the WAV loader, the sample
# interface and the live path end to end.
demo_add_test(test_audio_sound_card ${CMAKE_CURRENT_LIST_DIR}/test_sound_card.cpp)
demo_add_test(test_audio_sound_mixer ${CMAKE_CURRENT_LIST_DIR}/test_sound_mixer.cpp)
demo_add_test(test_audio_sound_release ${CMAKE_CURRENT_LIST_DIR}/test_sound_release.cpp)
demo_add_test(test_audio_sound_wav ${CMAKE_CURRENT_LIST_DIR}/test_sound_wav.cpp)
demo_add_test(test_audio_sound_samples ${CMAKE_CURRENT_LIST_DIR}/test_sound_samples.cpp)
demo_add_test(test_audio_sound_live ${CMAKE_CURRENT_LIST_DIR}/test_sound_live.cpp)
demo_add_test(test_audio_sound_host ${CMAKE_CURRENT_LIST_DIR}/test_sound_host.cpp)
demo_add_test(test_audio_sound_device ${CMAKE_CURRENT_LIST_DIR}/test_sound_device.cpp)
target_link_libraries(test_audio_sound_device PRIVATE demo_host)  # opens an SDL2 audio device
