// The recording session's test bench: a simulated virtual PC with a display but no sound output
// (so the mixer runs alone, as a recording without a card), the show opened on it in the
// recording variant, and passes of the show's own (show_pass_around) around steps the tests
// draw themselves (set the palette, draw and present, as a scene does), each handed to the
// recorder as the recording's driver hands it. Session records with one worker (everything on
// the test's thread); SessionFormats in the format and with the workers of its case.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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
#include "show/show.h"
#include "show/show_machine.h"
#include "support/temp_files.h"
#include "support/wav_file.h"
#include "tests/recorder/recorder_test_util.h"

namespace rectest {

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder_set_workers(workers_);
    machine_init(show_machine_config(true, true, false));  // a display: set_palette waits for a retrace
    ShowConfig config{};
    config.recording = 1;
    config.idle = 1;
    ASSERT_TRUE(show_open(config));
    recorder_set_time_limit(0, 0);
    recorder_set_size_limit(0);
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';  // a test of several cases is named after its case too
    path_ = test_temp_path(name) + ".avi";
  }
  void TearDown() override {
    recorder_close();
    recorder_set_workers(0);
    recorder_set_size_limit(0);
    recorder_set_time_limit(0, 0);
    show_close();
    machine_shutdown();
    stop_requested = 0;
    remove(path_.c_str());
  }

  // The screen and the palette as they are now become what the show took at its open, for a
  // first pass that presents nothing.
  static void grab_as_at_open() { show_grab_open(&show_state.grab); }

  // One pass of the show around the test's own step, then its picture and sound to the
  // recorder. 0 once the recorder has ended the recording.
  template <typename Step>
  int pass_with(Step step) {
    ShowPass out;
    show_pass_around([](void* context) { (*static_cast<Step*>(context))(); }, &step, &out);
    return recorder_capture_frame(out.frame, out.palette, out.audio, !out.presented);
  }

  // One pass: optionally set the palette, draw and present.
  int pass(const std::vector<uint8_t>* picture, const uint8_t* palette) {
    return pass_with([&] {
      if (palette) set_palette(palette);
      if (picture) {
        memcpy(back_buffer, picture->data(), SCREEN_BYTES);
        present_frame();
      }
    });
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
  uint32_t workers_ = 1;
};

// A case of the session's tests that hold for both formats and any count of workers: the
// format (the recorder flag and a name, as in FORMATS) and the count of workers.
struct SessionCase {
  int flag;
  const char* name;
  uint32_t workers;
};
inline void PrintTo(const SessionCase& c, std::ostream* out) {
  *out << c.name << ", " << c.workers << " workers";
}
// Each format on the show's line alone and with workers (intervals of the compact format are
// slow to encode: fewer of its cases).
inline const SessionCase SESSION_CASES[] = {{0, "default", 1},
                                            {0, "default", 2},
                                            {0, "default", 7},
                                            {RECORDER_FLAG_COMPACT, "compact", 1},
                                            {RECORDER_FLAG_COMPACT, "compact", 3}};
inline std::string case_name(const ::testing::TestParamInfo<SessionCase>& info) {
  return std::string(info.param.name) + "_workers_" + std::to_string(info.param.workers);
}

// The session's tests run once with each case (the recorder flag of GetParam(), and its
// workers).
class SessionFormats : public Session, public ::testing::WithParamInterface<SessionCase> {
 protected:
  void SetUp() override {
    workers_ = GetParam().workers;
    Session::SetUp();
  }
};

// The converted value of a 6-bit component at a level, as a player shows it.
inline uint8_t shown(uint32_t v6, uint32_t level) { return uint8_t(level * ((v6 << 2) | (v6 >> 4)) >> 8); }

}  // namespace rectest
