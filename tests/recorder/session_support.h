// The recording session's test bench: a simulated virtual PC with a display but no sound output
// (so the mixer runs alone, as a recording without a card), the back buffer, and a pass as the
// show makes one for the recorder (draw, set the palette, present into the show's grab, the
// mixer's 315 samples, capture).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/samples.h"
#include "core/clock.h"
#include "core/keyboard.h"
#include "core/present.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "recorder/recorder.h"
#include "show/show_grab.h"
#include "tests/recorder/recorder_test_util.h"
#include "tests/support/temp_files.h"
#include "tests/support/wav_file.h"

namespace rectest {

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig config{};
    config.simulated = true;
    config.display = true;  // set_palette waits for a retrace
    config.sound_output = false;
    machine_init(config);
    ASSERT_TRUE(alloc_back_buffer());
    sound_init_for_recording();
    stop_requested = 0;
    set_present_hook([] { show_grab_present(&grab()); });
    show_grab_open(&grab());
    recorder_set_time_limit(0, 0);
    recorder_set_size_limit(0);
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';  // a test of both formats is named after its format too
    path_ = test_temp_path(name) + ".avi";
  }
  void TearDown() override {
    recorder_close();
    recorder_set_size_limit(0);
    recorder_set_time_limit(0, 0);
    set_present_hook(nullptr);
    sound_shutdown();
    free_back_buffer();
    machine_shutdown();
    stop_requested = 0;
    remove(path_.c_str());
  }

  static ShowGrab& grab() {
    static ShowGrab g;
    return g;
  }

  // One pass: optionally set the palette, draw and present, then record. 0 once the recorder
  // has ended the recording.
  int pass(const std::vector<uint8_t>* picture, const uint8_t* palette) {
    show_grab_begin_pass(&grab());
    if (palette) set_palette(palette);
    if (picture) {
      memcpy(back_buffer, picture->data(), SCREEN_BYTES);
      present_frame();
    }
    return record();
  }

  // The end of a pass begun with show_grab_begin_pass: its picture and sound to the recorder.
  int record() {
    const uint8_t* palette = show_grab_end_pass(&grab());
    int16_t audio[AVI_AUDIO_SAMPLES_PER_FRAME];
    sound_render(audio, AVI_AUDIO_SAMPLES_PER_FRAME);
    return recorder_capture_frame(grab().frame, palette, audio);
  }

  // A looping voice whose every output sample is known: the mixer passes a lone voice at full
  // volume through unchanged.
  std::vector<int16_t> start_known_sound() {
    std::vector<int16_t> frames(1000);
    for (int i = 0; i < 1000; i++) frames[size_t(i)] = int16_t((i * 97) % 4001 - 2000 + (i & 1) * 12000);
    std::string wav = test_temp_path("known.wav");
    EXPECT_TRUE(write_wav(wav, WavShape{}, pcm16(frames)));
    SampleId id = sound_load(wav.c_str());
    remove(wav.c_str());
    EXPECT_GE(id, 0);
    EXPECT_EQ(sound_play_ex(id, SOUND_FLAG_LOOP, 256), SOUND_OK);
    return frames;
  }

  std::string path_;
};

// The session's tests that hold for both formats, run once with each (the recorder flag of
// GetParam()).
class SessionFormats : public Session, public ::testing::WithParamInterface<Format> {};
inline std::string format_name(const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

// The converted value of a 6-bit component at a level, as a player shows it.
inline uint8_t shown(uint32_t v6, uint32_t level) { return uint8_t(level * ((v6 << 2) | (v6 >> 4)) >> 8); }

}  // namespace rectest
