// The driver step, its phases and the move from scene to scene, on the frozen clock.
#include "core/clock.h"
#include "core/present.h"
#include "show/sequencer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <cstdio>
#include <vector>

namespace {

struct Call {
  char kind;  // 'b' begin, 'f' frame, 'e' end
  uint32_t elapsed, phase, permille;
};

std::vector<Call> calls;
int finished_count;

void test_begin() { calls.push_back({'b', 0, 0, 0}); }
void test_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  calls.push_back({'f', elapsed, phase, permille});
}
void test_end() { calls.push_back({'e', 0, 0, 0}); }
void count_finished(SceneSequencer&, int) { finished_count++; }

const SceneSteps steps = {test_begin, test_frame, test_end};

class DriverStep : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    finished_count = 0;
    clock_freeze(1);
    sequencer = SceneSequencer{};
    sequencer.end_callback = count_finished;
  }
  void TearDown() override { clock_freeze(0); }
  // Runs one pass at the current frozen tick, then moves the clock on by `ticks`.
  void pass(const SceneTiming& t, SceneDriverState& s, uint32_t ticks = 1) {
    scene_driver_step(sequencer, t, steps, s);
    for (uint32_t i = 0; i < ticks; i++) clock_step();
  }
  SceneSequencer sequencer;
};

}  // namespace

TEST_F(DriverStep, BeginAndEndPassesDrawNothing) {
  const SceneTiming t = {10, 0, 0, 1};
  SceneDriverState s = {};
  pass(t, s, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, 'b');
  for (int i = 0; i < 10; i++) pass(t, s);
  pass(t, s, 0);  // elapsed 10 = D: ends, draws nothing
  ASSERT_EQ(calls.size(), 1u + 9u + 1u);
  EXPECT_EQ(calls.back().kind, 'e');
  EXPECT_EQ(s.started, 0);
  EXPECT_EQ(finished_count, 1);
  for (size_t i = 1; i + 1 < calls.size(); i++) {
    EXPECT_EQ(calls[i].kind, 'f');
    EXPECT_EQ(calls[i].elapsed, i);  // the begin pass's own tick never draws
  }
  EXPECT_EQ(sequencer.elapsed, 10u) << "the end pass saw the whole duration";
}

// What the sequencer tells of each pass: the elapsed ticks its driver step saw, 0 on the pass
// that begins the scene, also on passes that draw nothing.
TEST_F(DriverStep, ElapsedIsWhatTheStepSaw) {
  const SceneTiming t = {9, 0, 0, 2};
  SceneDriverState s = {};
  sequencer.elapsed = 77;
  for (uint32_t expected = 0; expected <= 9; expected++) {
    pass(t, s);
    EXPECT_EQ(sequencer.elapsed, expected);
  }
  EXPECT_EQ(s.started, 0);
}

TEST_F(DriverStep, StepTwoDrawsEverySecondTick) {
  const SceneTiming t = {100, 0, 0, 2};
  SceneDriverState s = {};
  pass(t, s);  // begin
  for (int i = 0; i < 20; i++) pass(t, s);
  int frames = 0;
  for (const Call& c : calls)
    if (c.kind == 'f') {
      frames++;
      EXPECT_EQ(c.elapsed % 2, 0u);
    }
  EXPECT_EQ(frames, 10);
}

TEST_F(DriverStep, StallDropsTheBacklog) {
  const SceneTiming t = {1000, 0, 0, 2};
  SceneDriverState s = {};
  pass(t, s, 2);   // begin at 0
  pass(t, s, 10);  // frame at 2, then a stall of 10 ticks
  calls.clear();
  uint32_t before = clock_now();
  pass(t, s, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(s.last_frame_tick, before);  // the backlog is dropped, not drawn
  pass(t, s, 1);
  pass(t, s, 1);
  EXPECT_EQ(calls.size(), 1u);  // one tick later: nothing due
  pass(t, s, 0);
  EXPECT_EQ(calls.size(), 2u);  // two ticks after the dropped backlog
}

TEST(ScenePhase, Boundaries) {
  struct Case {
    int scene;
    uint32_t elapsed, phase, permille;
  };
  const Case cases[] = {
      {1, 0, 1, 0},     {1, 944, 1, 998},  {1, 945, 2, 0},    {1, 1049, 2, 990}, {2, 0, 0, 0},
      {2, 104, 0, 990}, {2, 105, 1, 0},    {2, 1357, 1, 999}, {2, 1358, 2, 0},   {2, 1483, 2, 992},
      {13, 0, 1, 0},    {13, 965, 1, 998}, {4, 83, 0, 988},   {4, 84, 1, 0},     {4, 2163, 2, 0},
      {12, 69, 0, 985}, {12, 70, 1, 0},    {12, 2092, 2, 0},  {10, 1747, 2, 0},  {10, 1921, 2, 994},
  };
  for (const Case& c : cases) {
    uint32_t phase, permille;
    scene_phase(scene_order[c.scene - 1]->timing, c.elapsed, &phase, &permille);
    EXPECT_EQ(phase, c.phase) << "scene " << c.scene << " elapsed " << c.elapsed;
    EXPECT_EQ(permille, c.permille) << "scene " << c.scene << " elapsed " << c.elapsed;
  }
}

// The figures the README gives of the show's length are the definitions' (the sum of the
// durations, and the passes of a recording, each scene taking one more pass than its duration).
TEST(SceneTiming, ReadmeFiguresAreTheDefinitions) {
  std::ifstream in(DEMO_SOURCE_DIR "/README.md");
  ASSERT_TRUE(in) << "no README";
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  uint32_t ticks = 0, passes = 0;
  for (int i = 0; i < SCENE_COUNT; i++) {
    ticks += scene_order[i]->timing.duration;
    passes += scene_order[i]->timing.duration + 1;
  }
  const uint32_t last = scene_order[SCENE_COUNT - 1]->timing.duration + 1;
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%.1f", ticks / 70.0);
  struct Figure {
    const char* pattern;  // its first group is the figure
    std::string expected;
  };
  const Figure figures[] = {
      {R"(together they last (\d+) ticks)", std::to_string(ticks)},
      {R"(\d+ ticks, about\s+([\d.]+) s at 70 Hz)", seconds},
      {R"(one show is (\d+) passes)", std::to_string(passes)},
      {R"(the (\d+) frames of one show)", std::to_string(passes)},
      {R"(Enregistrement : 1234 / (\d+) images)", std::to_string(passes)},
      {R"(holds the credits' (\d+) frames)", std::to_string(last)},
      {R"(its start \(0 to (\d+);)", std::to_string(passes - 1)},
  };
  for (const Figure& f : figures) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(readme, m, std::regex(f.pattern)))
        << "the README no longer says " << f.pattern;
    EXPECT_EQ(m[1].str(), f.expected) << f.pattern;
  }
}

TEST(AdvanceScene, LoopsLiveAndEndsARecordingWithoutTime) {
  clock_freeze(1);
  for (int starts_over : {1, 0}) {
    SceneSequencer q{};
    q.starts_over = starts_over;
    scene_select(q, 3);
    advance_scene(q, 3);
    EXPECT_EQ(q.current_scene, 4);
    EXPECT_EQ(q.ended, 0);
    scene_select(q, SCENE_COUNT - 1);
    clock_step();
    advance_scene(q, SCENE_COUNT - 1);
    EXPECT_EQ(q.ended, !starts_over);
    EXPECT_EQ(q.current_scene, starts_over ? 0 : SCENE_COUNT - 1);
    EXPECT_EQ(q.scene_start_tick, clock_now() - (starts_over ? 0 : 1)) << "the next scene is selected now";
  }
  clock_freeze(0);
}

// No driver runs for an index outside the order (taken as unsigned, so -1 is 255): no scene
// begins, nothing is presented, the sequencer's words stay as they were.
TEST(SceneRun, IndexOutsideTheTableDoesNothing) {
  static int presents;
  presents = 0;
  set_present_hook([] { presents++; });
  clock_freeze(1);
  SceneSequencer q{};
  q.scene_start_tick = 1234;
  for (int index : {SCENE_COUNT, -1, 127, -128}) {
    q.current_scene = int8_t(index);
    scene_run(q);
    EXPECT_EQ(q.current_scene, int8_t(index));
    EXPECT_EQ(q.scene_start_tick, 1234u) << index;
    for (int i = 0; i < SCENE_COUNT; i++) EXPECT_EQ(q.drivers[i].started, 0) << index << " ran " << i;
  }
  EXPECT_EQ(presents, 0);
  set_present_hook(nullptr);
  clock_freeze(0);
}

TEST(Ticks, BetweenAndMilliseconds) {
  EXPECT_EQ(ticks_between(0xFFFFFFF0u, 0x10u), 0x20u);
  EXPECT_EQ(ticks_between(5, 5), 0u);
  EXPECT_EQ(ticks_between(5, 4), 0xFFFFFFFFu);
  EXPECT_EQ(ticks_to_ms(0, 70), 1000u);
  EXPECT_EQ(ticks_to_ms(0, 1), 14u);
  EXPECT_EQ(ticks_to_ms(0xFFFFFFFFu, 69), 1000u);
}

TEST(FrozenClock, IgnoresTheTimer) {
  clock_freeze(1);
  uint32_t at = clock_now();
  clock_step();
  clock_step();
  EXPECT_EQ(clock_now(), at + 2);
  EXPECT_EQ(clock_is_frozen(), 1);
  clock_freeze(0);
  EXPECT_EQ(clock_now(), tick_count);
}
