// The show's one pass on the simulated PC: the clock of the recording variant, the scene and
// elapsed ticks each pass tells and the arithmetic of passes that must agree with them, where a
// show that starts at a scene goes and ends, the show that starts over, the stop request (Esc
// on the keyboard too), and the live driver starting at a scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include "audio/samples.h"
#include "core/clock.h"
#include "core/keyboard.h"
#include "platform/machine.h"
#include "show/show_headless.h"
#include "show/show_machine.h"
#include "show/show_main.h"

namespace {

class ShowPasses : public ::testing::Test {
 protected:
  void open(int first_scene, int repeats) {
    ShowConfig config = show_headless_config();
    config.first_scene = first_scene;
    config.time_limit_set = repeats;
    ASSERT_TRUE(show_headless_open(DEMO_BUILD_DIR, config));
  }
  void TearDown() override { show_headless_close(); }
  ShowPass pass_{};
};

TEST_F(ShowPasses, RecordingMovesTheClockOneTickPerPass) {
  open(0, 0);
  uint32_t start = clock_now();
  for (uint32_t i = 0; i < 30; i++) {
    EXPECT_EQ(clock_now(), start + i);
    ASSERT_TRUE(show_pass(&pass_));
    ASSERT_NE(pass_.audio, nullptr) << "the recording variant renders each pass's sound";
  }
  EXPECT_EQ(clock_now(), start + 30);
}

// A show that starts at a scene begins it on its first pass and, without a time limit, ends
// after the last scene: the frames of such a recording.
TEST_F(ShowPasses, FromASceneToTheEnd) {
  for (int first : {11, 12}) {
    open(first, 0);
    uint32_t passes = 0;
    int last_scene = -1;
    while (show_pass(&pass_)) {
      if (passes == 0) {
        EXPECT_EQ(pass_.scene, first);
        EXPECT_EQ(pass_.elapsed, 0u);
        EXPECT_EQ(show_state.sequencer.drivers[first].started, 1) << "the first pass begins the scene";
      }
      last_scene = pass_.scene;
      passes++;
    }
    EXPECT_EQ(passes, show_passes_from(first)) << "scene " << first + 1;
    EXPECT_EQ(last_scene, SCENE_COUNT - 1);
    EXPECT_EQ(pass_.elapsed, scene_order[SCENE_COUNT - 1]->timing.duration) << "the last pass ends it";
    EXPECT_EQ(show_state.quit_requested, 1);
    EXPECT_EQ(show_pass(&pass_), 0) << "nothing runs once the show is over";
  }
}

// What the passes tell (their scene and elapsed ticks) is what the arithmetic of passes, which
// the tools use for a recording's file, gives them: over the whole show from its first scene,
// and over a show from the last scene that starts over, through its second round.
TEST_F(ShowPasses, ArithmeticOfPassesIsWhatThePassesTell) {
  struct Case {
    int first, repeats;
    uint32_t passes;
  };
  const Case cases[] = {{0, 0, show_passes_from(0)},
                        {SCENE_COUNT - 1, 1, show_passes_from(SCENE_COUNT - 1) + show_passes_from(0) + 50}};
  for (const Case& c : cases) {
    open(c.first, c.repeats);
    uint32_t pass = 0, mismatches = 0;
    for (; pass < c.passes && show_pass(&pass_); pass++) {
      int scene;
      uint32_t elapsed;
      show_pass_scene(c.first, pass, &scene, &elapsed);
      if ((scene != pass_.scene || elapsed != pass_.elapsed) && mismatches++ < 5)
        ADD_FAILURE() << "from scene " << c.first + 1 << ", pass " << pass << ": the pass is scene "
                      << pass_.scene + 1 << " +" << pass_.elapsed << ", the arithmetic scene " << scene + 1
                      << " +" << elapsed;
    }
    EXPECT_EQ(pass, c.passes) << "from scene " << c.first + 1;
    EXPECT_EQ(mismatches, 0u);
    if (c.first == 0)
      for (int s = 0; s < SCENE_COUNT; s++) {
        int scene;
        uint32_t elapsed;
        show_pass_scene(0, show_scene_first_pass(s), &scene, &elapsed);
        EXPECT_EQ(scene, s);
        EXPECT_EQ(elapsed, 0u);
      }
  }
}

// With a time limit the show starts over after its last scene.
TEST_F(ShowPasses, StartsOverAfterTheLastSceneWhenItRepeats) {
  open(12, 1);
  for (uint32_t i = 0; i < show_passes_from(12); i++) ASSERT_TRUE(show_pass(&pass_));
  ASSERT_TRUE(show_pass(&pass_));
  EXPECT_EQ(pass_.scene, 0);
  EXPECT_EQ(pass_.elapsed, 0u);
  EXPECT_EQ(show_state.sequencer.drivers[0].started, 1);
}

// The stop request (Esc) ends the show at its next pass; a scene chosen afterwards plays again.
TEST_F(ShowPasses, StopRequestEndsTheShowAtTheNextPass) {
  open(0, 0);
  ASSERT_TRUE(show_pass(&pass_));
  stop_requested = 1;
  EXPECT_TRUE(show_over());
  EXPECT_EQ(show_pass(&pass_), 0);
  EXPECT_EQ(show_state.quit_requested, 1);
  show_select_scene(6);
  EXPECT_FALSE(show_over());
  ASSERT_TRUE(show_pass(&pass_));
  EXPECT_EQ(pass_.scene, 6);
}

// Esc on the simulated PC's keyboard (the web page's Esc) reaches the show's own keyboard
// handler at once: the next pass does not run, and the machine's clock has not moved for it.
TEST_F(ShowPasses, EscOnTheKeyboardEndsTheShowAtTheNextPass) {
  open(0, 0);
  for (int i = 0; i < 3; i++) ASSERT_TRUE(show_pass(&pass_));
  const uint32_t ticks = clock_now();
  show_headless_escape();
  EXPECT_EQ(stop_requested, 1) << "the keyboard handler took Esc";
  EXPECT_EQ(clock_now(), ticks);
  EXPECT_EQ(show_pass(&pass_), 0);
  EXPECT_EQ(show_state.quit_requested, 1);
}

// The live driver on the simulated PC's clock (its tick waits halt until the timer's next
// interrupt) starts at the chosen scene: the first call on the sample interface comes from
// scene 7's set-up, and asking to stop there ends the loop at its next pass.
TEST(ShowLive, StartsAtTheChosenScene) {
  machine_init(show_machine_config(true, false, false));
  ASSERT_EQ(chdir(DEMO_BUILD_DIR), 0);
  ShowConfig config{};
  config.first_scene = 6;
  config.idle = 1;
  ASSERT_TRUE(show_open(config));
  static int first_scene;
  first_scene = -1;
  sound_set_observer([](const SoundEvent&) {
    if (first_scene < 0) first_scene = show_state.sequencer.current_scene;
    stop_requested = 1;
  });
  show_run_live();
  sound_set_observer(nullptr);
  EXPECT_EQ(first_scene, 6);
  EXPECT_EQ(show_state.passes, 1u) << "the stop came during the first pass";
  EXPECT_EQ(clock_is_frozen(), 0);
  show_close();
  machine_shutdown();
}

}  // namespace
