// The heliosphere: the boundaries' radii, the central body's blend, the interstellar wind
// flowing around a bubble, the wind loop's cues, what the frame holds on each caption line
// (probe, sun, pointer, the split), the snapshot's pass, and the scene without its data.
#include "scenes/scene8.h"

#include <cstring>
#include <vector>

#include "core/present.h"
#include "scenes/scene_services.h"
#include "engine/numeric.h"
#include "gfx/draw.h"
#include "tests/scenes/scene_fixture.h"

namespace {

constexpr uint8_t SOLAR_FIRST = 16, SOLAR_LAST = 23;
constexpr uint8_t SHOCK = 24, PAUSE = 25, WIND_DIM = 26, WIND_BRIGHT = 27;
constexpr uint8_t SUN_CORE = 28, SUN_EDGE = 30, PROBE_FILL = 31, PROBE_LINE = 32, POINTER = 33;

class Heliosphere : public scenetest::SceneTest {
 protected:
  // Pixels of colours lo..hi on the back buffer, for drawers called directly.
  static int drawn(uint8_t lo, uint8_t hi) {
    int n = 0;
    for (int i = 0; i < SCREEN_BYTES; i++) n += back_buffer[i] >= lo && back_buffer[i] <= hi;
    return n;
  }
};

}  // namespace

TEST(HeliosphereBoundaries, RadiiLeftRightAndAcross) {
  build_sine_table_256();
  struct Case {
    int32_t angle, scale, shock, pause;
  };
  const Case cases[] = {
      {512, 256, 52, 72},  // toward the left: the narrow end
      {0, 256, 78, 152},   // toward the right: the tail
      {512, 236, 47, 66}, {0, 236, 71, 140},
      {256, 256, 65, 92},  // straight down: halfway in the shape factor
      {768, 236, 59, 84},  // straight up, where the pointer ends
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shock_radius(c.angle, c.scale), c.shock) << c.angle << " at " << c.scale;
    EXPECT_EQ(pause_radius(c.angle, c.scale), c.pause) << c.angle << " at " << c.scale;
  }
  for (int32_t a = 0; a < 1024; a += 8)
    EXPECT_GT(pause_radius(a, 236), shock_radius(a, 236)) << "the shock lies inside the heliopause at " << a;
}

TEST_F(Heliosphere, BodyBlendsSunIntoProbeWithTheProbeOnTop) {
  start_scene(8);
  pass();  // the begin step: sine table, fonts
  struct Case {
    int32_t body;
    bool sun, probe;
  };
  for (const Case& c : {Case{256, false, true}, Case{0, true, false}, Case{128, true, true}}) {
    clear_screen(0);
    draw_heliosphere(146, 88, 236, 400, c.body, 20506);
    EXPECT_EQ(drawn(SUN_CORE, SUN_EDGE) > 0, c.sun) << "body " << c.body;
    EXPECT_EQ(drawn(PROBE_FILL, PROBE_LINE) > 0, c.probe) << "body " << c.body;
    EXPECT_GT(drawn(SHOCK, SHOCK), 64) << "the shock's 64 dots, two pixels each";
    EXPECT_GT(drawn(PAUSE, PAUSE), 300) << "the heliopause is a closed outline";
    EXPECT_GT(drawn(SOLAR_FIRST, SOLAR_LAST), 100) << "the solar wind";
  }
  // Halfway the probe (scale 18) stands over the sun (radius 4): the probe's body at the centre.
  clear_screen(0);
  draw_heliosphere(146, 88, 236, 400, 128, 20506);
  uint8_t middle = get_pixel(146, 88);
  EXPECT_TRUE(middle == PROBE_FILL || middle == PROBE_LINE) << int(middle);
}

TEST_F(Heliosphere, InterstellarWindFlowsAroundABubble) {
  start_scene(8);
  pass();
  const int32_t none[1] = {0};
  clear_screen(0);
  draw_interstellar_wind(500, 0, none, none, none);
  const int free_particles = drawn(WIND_DIM, WIND_BRIGHT);
  // A bright pixel is some particle's own point (its left neighbour is always dim).
  int px = -1, py = -1;
  for (int i = 0; i < SCREEN_BYTES && px < 0; i++) {
    int x = i % 320, y = i / 320;
    if (back_buffer[i] == WIND_BRIGHT && x > 100 && x < 220 && y > 40 && y < 160) px = x, py = y;
  }
  ASSERT_GE(px, 0) << "no bright particle in the middle of the screen";

  // A bubble centred on that particle: it stays (its offset is zero), every other one is
  // pushed out to the heliopause and 6 pixels beyond, none is lost on screen.
  const int32_t xs[1] = {px}, ys[1] = {py}, scales[1] = {236};
  clear_screen(0);
  draw_interstellar_wind(500, 1, xs, ys, scales);
  EXPECT_EQ(get_pixel(px, py), WIND_BRIGHT) << "the particle at the centre stays where it is";
  EXPECT_EQ(get_pixel(px - 1, py), WIND_DIM);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t v = get_pixel(x, y);
      if (v != WIND_DIM && v != WIND_BRIGHT) continue;
      if (y == py && (x == px || x == px - 1)) continue;
      int dx = x - px, dy = y - py;
      ASSERT_GE(dx * dx + dy * dy, 66 * 66) << "a particle inside the bubble at " << x << "," << y;
    }
  EXPECT_GT(drawn(WIND_DIM, WIND_BRIGHT), free_particles / 2) << "the pushed particles are still drawn";
}

TEST_F(Heliosphere, WindLoopsFromTheFirstFrameAndFadesWithPhaseTwo) {
  start_scene(8);
  run_through_end();
  expect_loop_course("audios\\vent.wav", 2, {{2, 160, 2500}, {2676, 0, 2000}});
  EXPECT_EQ(sounds_of("audios\\vent.wav", SOUND_CALL_FREE).size(), 1u);
  EXPECT_EQ(sound_active_voices(), 0);
}

TEST_F(Heliosphere, EachCaptionLineShowsItsBody) {
  // The bubble at (146, 88), scale 236: the shock 47 to the left and 71 to the right, the
  // heliopause 140 to the right, the shock's top at y = 29.
  struct Case {
    uint32_t elapsed;
    bool probe, sun, pointer;
    const char* what;
  };
  const Case cases[] = {
      {400, true, false, false, "line 0: the probe"},
      {560, true, true, false, "line 1: the probe shrinking over a growing sun"},
      {800, false, true, false, "line 1: the sun alone"},
      {1100, false, true, true, "line 2: the pointer at the shock"},
      {1610, true, true, false, "line 3: the probe coming back"},
      {2000, true, false, false, "line 4: the probe again"},
  };
  start_scene(8);
  for (const Case& c : cases) {
    run_to(c.elapsed);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(count_range(PROBE_FILL, PROBE_LINE, 116, 40, 176, 120) > 0, c.probe);
    EXPECT_EQ(count_range(SUN_CORE, SUN_EDGE) > 0, c.sun);
    EXPECT_EQ(count_range(SUN_CORE, SUN_EDGE, 0, 0, 319, 199),
              count_range(SUN_CORE, SUN_EDGE, 134, 76, 158, 100))
        << "the sun stays within its 10-pixel radius of the centre";
    EXPECT_EQ(at(99, 88), SHOCK) << "the shock's leftmost dot";
    EXPECT_EQ(at(217, 88), SHOCK) << "the shock's rightmost dot";
    EXPECT_EQ(at(286, 88), PAUSE) << "the heliopause's tail";
    EXPECT_EQ(count_range(POINTER, POINTER, 150, 4, 254, 11) > 30, c.pointer) << "CHOC TERMINAL";
    EXPECT_EQ(count(POINTER) > 0, c.pointer);
    if (c.pointer) {
      EXPECT_EQ(at(146, 29), POINTER) << "the pointer ends at the top of the shock";
      EXPECT_EQ(at(154, 8), POINTER) << "and starts at the label's corner";
      EXPECT_GT(count(241, 150, 4, 255, 12), 30) << "the label's shadow";
      // Thirteen letters of the 8-pixel set from x = 150.
      int right = -1;
      for (int x = 150; x < 320; x++)
        for (int y = 4; y < 12; y++)
          if (at(x, y) == POINTER) right = x;
      EXPECT_GE(right, 150 + 8 * 12);
      EXPECT_LT(right, 150 + 8 * 13);
    }
  }
}

TEST_F(Heliosphere, TheBubbleDividesAndTheHalvesDriftApart) {
  start_scene(8);
  run_to(2200);  // line 4: one bubble
  EXPECT_EQ(scene8.bubble_count, 1);
  EXPECT_EQ(at(99, 88), SHOCK);
  run_to(2500);  // 277 ticks into line 5: parted, and the drift has reached its 35 pixels
  ASSERT_EQ(scene8.bubble_count, 2);
  // Bubble 0 at (41, 88) with scale 150, bubble 1 at (271, 92) with scale 131.
  EXPECT_EQ(at(41 - 30, 88), SHOCK) << "the left bubble's shock, 30 to its left";
  EXPECT_EQ(at(41 + 45, 88), SHOCK) << "and 45 to its right";
  EXPECT_EQ(at(271 - 26, 92), SHOCK) << "the right bubble's shock, 26 to its left";
  EXPECT_GT(count_range(PROBE_FILL, PROBE_LINE, 21, 60, 61, 110), 0) << "a probe in the left bubble";
  EXPECT_GT(count_range(PROBE_FILL, PROBE_LINE, 251, 60, 291, 120), 0) << "a probe in the right bubble";
  EXPECT_EQ(count_range(PROBE_FILL, PROBE_LINE, 90, 0, 230, 199), 0) << "nothing left in the middle";
  run_to(2600);  // no further drift: the bubbles stand still, only their particles move
  EXPECT_EQ(at(11, 88), SHOCK);
  EXPECT_EQ(at(245, 92), SHOCK);
}

TEST_F(Heliosphere, SnapshotSevenIsTakenOnceJustAfter1096) {
  start_scene(8);
  const uint8_t *saved, *saved_palette;
  run_to(1096);
  EXPECT_FALSE(snapshot(7, &saved, &saved_palette)) << "too early: 70 ticks into line 2 not passed";
  run_to(1098);
  ASSERT_TRUE(snapshot(7, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, frame(), SCREEN_BYTES), 0) << "the frame of the pass at 1098";
  EXPECT_EQ(std::memcmp(saved_palette, palette(), 768), 0);
  std::vector<uint8_t> first(saved, saved + SCREEN_BYTES);
  run_to(1400);
  ASSERT_TRUE(snapshot(7, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, first.data(), SCREEN_BYTES), 0) << "taken once";
  int label = 0;
  for (int y = 4; y < 12; y++)
    for (int x = 150; x < 255; x++) label += saved[y * 320 + x] == POINTER;
  EXPECT_GT(label, 30) << "the snapshot shows the pointer's label";
}

TEST_F(Heliosphere, WithoutItsDataTheDiagramStillPlays) {
  boot_with_data(empty_data_dir());
  start_scene(8);
  run_to(1100);
  EXPECT_GT(count(SHOCK), 64);
  EXPECT_GT(count_range(POINTER, POINTER, 150, 4, 254, 11), 30);
  run_through_end();
  EXPECT_TRUE(sounds_of("audios\\vent.wav", SOUND_CALL_PLAY_EX).empty());
  EXPECT_TRUE(sounds_of("audios\\vent.wav", SOUND_CALL_FADE).empty());
  const uint8_t *saved, *saved_palette;
  EXPECT_TRUE(snapshot(7, &saved, &saved_palette));
  EXPECT_EQ(sound_active_voices(), 0);
}
