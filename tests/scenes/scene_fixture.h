// The scene test fixture: the simulated PC booted as a headless recording boots it, the real
// sequencer and driver step run pass by pass from the start of a scene (or of the show), and
// what a test reads afterwards: the recorded frame and its palette as shown (after every fade),
// the pass's sound and what the playing voices would go on to sound,
// each call the scenes made on the sample interface with the scene and tick it came at (the
// calls still reach the mixer: observed, not mocked), and the snapshot slots.
// Leans on the show on the simulated PC (show/show_headless.h) and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/samples.h"

namespace scenetest {

// One call on the sample interface.
struct SoundRecord {
  int scene;         // the scene current when the call was made, 1 for the first
  uint32_t elapsed;  // its elapsed ticks then (0 during the begin step)
  SoundCall call;
  SampleId id;
  char file[40];  // the file the id was loaded from ("" when unknown or not loaded)
  int flags;
  int volume;
  uint32_t ms;
  int result;
};

using Rgb = std::array<int, 3>;  // 6-bit DAC components as shown

// One fade on the sample interface: at elapsed, to volume over ms.
struct Fade {
  uint32_t elapsed;
  int volume;
  uint32_t ms;
};

// The elapsed ticks of the calls, in order.
std::vector<uint32_t> ticks_of(const std::vector<SoundRecord>& records);

// Heap bytes in use by the process (the sanitizers' count in a sanitized build).
size_t heap_in_use();

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Boots again, with the data files looked up in dir (an empty folder: every file missing).
  void boot_with_data(const std::string& dir);
  // An empty folder of this test's own, for boot_with_data.
  std::string empty_data_dir();

  // 1 for the first scene of the show's order: every driver idle, as if the sequence had
  // reached it.
  void start_scene(int number);
  void start_show();            // the first scene, as the program starts the show
  int scene() const;            // the current scene, 1 for the first of the show's order
  uint32_t elapsed() const;     // elapsed ticks of the current scene at the next pass
  int begun(int number) const;  // the scene's driver is between its begin and its end step
  int pass();                   // one pass of the show; 0 once the show is over
  // Passes of the current scene up to and including the one at elapsed e; stops early when the
  // scene ends.
  void run_to(uint32_t e);
  // Passes until the current scene has ended (its end step has run).
  void run_through_end();
  // The clock moves on by ticks without a pass, as when a live show falls behind.
  void stall(uint32_t ticks);

  // The frame the last pass recorded, and its palette as shown.
  const uint8_t* frame() const;
  const uint8_t* palette() const;
  int presented() const;  // the last pass presented a frame
  uint8_t at(int x, int y) const;
  Rgb shown(int x, int y) const;  // the colour of pixel (x, y)
  Rgb entry(int index) const;     // the colour of a palette entry as shown
  // Pixels of the frame holding the index, in the rectangle x0..x1, y0..y1 (inclusive).
  int count(uint8_t index, int x0 = 0, int y0 = 0, int x1 = 319, int y1 = 199) const;
  // The same for the indices lo..hi (inclusive).
  int count_range(int lo, int hi, int x0 = 0, int y0 = 0, int x1 = 319, int y1 = 199) const;

  // The 315 sound frames the last pass recorded.
  const int16_t* sound() const;
  // What the voices playing now would mix over the next n frames if nothing stopped them (the
  // mixer's frame-by-frame rule, each voice saturating in index order; no state is touched).
  std::vector<int16_t> voices_continuation(uint32_t n) const;

  // Every call on the sample interface since the fixture booted, in order.
  const std::vector<SoundRecord>& sounds() const;
  // The calls of one kind on the samples of one file (its DOS name, e.g. "audios\\vent.wav").
  std::vector<SoundRecord> sounds_of(const char* file, SoundCall call) const;
  void clear_sounds();
  // The course of a looped ambience: one silent looping start (LOOP | NOSTEAL, volume 0, played)
  // at elapsed start, then exactly these fades, in order.
  void expect_loop_course(const char* file, uint32_t start, const std::vector<Fade>& fades) const;

  // 1 with the slot's frame and palette, as snapshot_get.
  int snapshot(int slot, const uint8_t** frame, const uint8_t** palette) const;
};

}  // namespace scenetest
