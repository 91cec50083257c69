// Two probes parting: the flight's distance and the light-year text, the heartbeat's schedule
// (its slowing beats, none in the fade-out, no drift after dropped frames) with the ambience,
// the rings' pulse, the stars, the probes' places and sprites, the distance as drawn, the
// snapshot and the scene without its data.
#include "scenes/scene4.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/present.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using Parting = scenetest::SceneTest;
using scenetest::Rgb;
using scenetest::ticks_of;

// The probes' drift from the middle at an elapsed tick: 0.15 t^2 pixels.
int drift(uint32_t elapsed) {
  double t = elapsed / 70.0;
  return int(0.15 * t * t);
}

}  // namespace

TEST(FlightDistance, SpeedFallsFrom900To90OverTheFlight) {
  const double d = 32.904, h = 1e-4;
  EXPECT_DOUBLE_EQ(flight_distance(0, d), 0.0);
  EXPECT_NEAR(flight_distance(d, d), 900 * d * 0.55, 1e-9);
  EXPECT_NEAR((flight_distance(h, d) - flight_distance(0, d)) / h, 900.0, 0.01);
  EXPECT_NEAR((flight_distance(d, d) - flight_distance(d - h, d)) / h, 90.0, 0.01);
  // Still moving forward at the end, so the stars' previous points lie behind their current ones.
  for (double t = 0; t <= d; t += 0.25) EXPECT_GT(flight_distance(t, d), flight_distance(t - 0.05, d)) << t;
}

TEST(LightYears, DecimalCommaBelowTenWholeYearsFromTen) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0.00002, "0,00002 A.L."}, {0.0000203, "0,00002 A.L."}, {0.530431, "0,53043 A.L."},
      {9.99999, "9,99999 A.L."}, {9.999999, "9,99999 A.L."},  {10.0, "10 A.L."},
      {10.9, "10 A.L."},         {14067.9, "14067 A.L."},     {2.5, "2,50000 A.L."},
  };
  for (const Case& c : cases) {
    char out[32];
    format_light_years(c.v, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.v;
  }
}

TEST_F(Parting, HeartbeatsSlowDownAndStopInTheFadeOut) {
  start_scene(4);
  run_through_end();
  const std::vector<uint32_t> beats = {84,   158,  236,  318,  404,  494,  588,  686,  788, 894,
                                       1004, 1118, 1236, 1358, 1484, 1614, 1748, 1886, 2028};
  auto plays = sounds_of("audios\\coeur.wav", SOUND_CALL_PLAY);
  EXPECT_EQ(ticks_of(plays), beats) << "2174 falls in the fade-out, from 2163";
  for (const scenetest::SoundRecord& r : plays) EXPECT_EQ(r.result, SOUND_OK);

  expect_loop_course("audios\\espace.wav", 2, {{2, 190, 2000}, {2164, 0, 2000}});
  EXPECT_EQ(sounds_of("audios\\espace.wav", SOUND_CALL_FREE).size(), 1u);
  EXPECT_EQ(sounds_of("audios\\coeur.wav", SOUND_CALL_FREE).size(), 1u);
}

TEST_F(Parting, LateFramesCatchUpOneBeatAtATimeWithoutDrift) {
  start_scene(4);
  run_to(80);
  stall(170);  // the beats due at 84, 158 and 236 are all late; frames now fall on odd ticks
  run_to(500);
  const std::vector<uint32_t> beats = {251, 253, 255, 319, 405, 495};
  EXPECT_EQ(ticks_of(sounds_of("audios\\coeur.wav", SOUND_CALL_PLAY)), beats);
  EXPECT_EQ(scene4.beats, 6u);
  EXPECT_EQ(scene4.next_beat, 588u) << "the schedule itself kept its ticks";
}

TEST_F(Parting, RingsSwellAndFlashTowardWhiteAtEachBeat) {
  start_scene(4);
  run_to(14);  // before the first beat, tick 14 counts as the previous one: a silent pulse
  EXPECT_EQ(scene4.base_palette[32 * 3], 10 + 53 * 14 / 20);
  EXPECT_TRUE(sounds_of("audios\\coeur.wav", SOUND_CALL_PLAY).empty());

  struct Case {
    uint32_t elapsed;
    int k;  // the pulse, 14 at the beat and gone 14 ticks after
  };
  const Case cases[] = {{158, 14}, {164, 8}, {172, 0}, {236, 14}, {250, 0}};
  for (const Case& c : cases) {
    run_to(c.elapsed);
    const Rgb resting[4] = {{10, 14, 30}, {20, 24, 41}, {30, 35, 52}, {40, 46, 63}};
    for (int i = 0; i < 4; i++) {
      Rgb expected;
      for (int j = 0; j < 3; j++) expected[j] = resting[i][j] + (63 - resting[i][j]) * c.k / 20;
      EXPECT_EQ(entry(32 + i), expected) << "entry " << 32 + i << " at " << c.elapsed;
    }
    const int s = drift(c.elapsed), r = 22 + c.k / 2;
    for (int cx : {126 - s, 194 + s}) {
      EXPECT_EQ(at(cx + r, 100), 35) << "inner ring at " << c.elapsed;
      EXPECT_EQ(at(cx, 100 - r), 35) << "inner ring at " << c.elapsed;
      EXPECT_EQ(at(cx - r - 3, 100), 33) << "outer ring at " << c.elapsed;
    }
  }
}

TEST_F(Parting, ProbesPartWithTheirSpritesAndLeaveTheScreen) {
  start_scene(4);
  pass();
  ASSERT_TRUE(scene4.sheet_loaded);
  // The sheet's cell at (sx, 0) drawn keyed at (x, 84).
  auto sprite_at = [&](int sx, int x) {
    int drawn = 0;
    for (int j = 0; j < 32; j++)
      for (int i = 0; i < 16; i++) {
        uint8_t v = scene4.sheet.pixels[j * 256 + sx + i];
        if (!v || x + i < 0 || x + i > 319) continue;
        if (at(x + i, 84 + j) != v) return -1;
        drawn++;
      }
    return drawn;
  };
  bool cells_differ = false;
  for (int j = 0; j < 32; j++)
    cells_differ |=
        std::memcmp(scene4.sheet.pixels + j * 256 + 64, scene4.sheet.pixels + j * 256 + 80, 16) != 0;
  ASSERT_TRUE(cells_differ) << "the two sprites can be told apart";
  struct Case {
    uint32_t elapsed;
    int right_cell;  // 80 while the timeline is on its fifth line, 1303..1671
  };
  const Case cases[] = {{400, 64}, {1302, 64}, {1304, 80}, {1670, 80}, {1672, 64}};
  for (const Case& c : cases) {
    run_to(c.elapsed);
    const int s = drift(c.elapsed);
    EXPECT_GT(sprite_at(64, 118 - s), 100) << "left probe at " << c.elapsed;
    EXPECT_GT(sprite_at(c.right_cell, 186 + s), 100) << "right probe at " << c.elapsed;
  }
  run_to(2300);  // s = 161: both rings are off the screen but for the edges
  EXPECT_EQ(count(35, 20, 60, 299, 140), 0);
  for (int i = 160; i < 240; i++) EXPECT_EQ(count(uint8_t(i)), 0) << "no sprite left on screen";
}

TEST_F(Parting, StarsLabelAndDistanceAreAllTheFrameHolds) {
  start_scene(4);
  struct Case {
    uint32_t elapsed;
    const char* number;
  };
  // v = e^(0.62 t) x 0.00002 at t = elapsed / 70: the comma form gives way to whole years
  // between 1480 and 1482.
  const Case cases[] = {{2, "0,00002 A.L."},
                        {1150, "0,53043 A.L."},
                        {1480, "9,86302 A.L."},
                        {1482, "10 A.L."},
                        {2300, "14067 A.L."}};
  std::vector<uint8_t> expected(SCREEN_BYTES);
  for (const Case& c : cases) {
    run_to(c.elapsed);
    std::vector<uint8_t> shown_frame(frame(), frame() + SCREEN_BYTES);
    clear_screen(0);
    draw_text(8, 8, "DISTANCE", 37, text_style_rom);
    draw_text(8, 18, c.number, 36, text_style_rom);
    std::memcpy(expected.data(), back_buffer, SCREEN_BYTES);
    int glyph_pixels = 0;
    for (int i = 0; i < SCREEN_BYTES; i++) {
      bool text = expected[i] != 0;
      glyph_pixels += text;
      if (text) {
        ASSERT_EQ(shown_frame[i], expected[i]) << c.number << ": text pixel " << i % 320 << "," << i / 320;
      } else {
        ASSERT_TRUE(shown_frame[i] != 36 && shown_frame[i] != 37)
            << c.number << ": stray text pixel " << i % 320 << "," << i / 320;
      }
      uint8_t v = shown_frame[i];
      ASSERT_TRUE(v == 0 || (v >= 16 && v <= 37 && v != 32 && v != 34) || (v >= 160 && v < 240))
          << "colour " << int(v) << " at " << i % 320 << "," << i / 320 << ", elapsed " << c.elapsed;
    }
    EXPECT_GT(glyph_pixels, 50);
    EXPECT_GT(count(16, 0, 0, 319, 199) + count(31, 0, 0, 319, 199) + count(24, 0, 0, 319, 199), 0)
        << "stars at " << c.elapsed;
  }
  // Out of the fades: the far stars dim blue, the near ones blue-white at full strength.
  start_scene(4);
  run_to(1000);
  EXPECT_EQ(entry(16), (Rgb{0, 0, 63 * 6 / 64}));
  EXPECT_EQ(entry(31), (Rgb{63 * 241 / 255, 63 * 241 / 255, 63}));
  EXPECT_EQ(entry(36), (Rgb{40, 50, 63}));
  EXPECT_EQ(entry(37), (Rgb{18, 22, 34}));
}

TEST_F(Parting, SnapshotIsTheFrameWhereTheTimelineReachesItsThirdLine) {
  start_scene(4);
  run_to(568);
  const uint8_t *saved, *saved_palette;
  EXPECT_FALSE(snapshot(3, &saved, &saved_palette));
  run_to(570);
  ASSERT_TRUE(snapshot(3, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, frame(), SCREEN_BYTES), 0);
  EXPECT_EQ(std::memcmp(saved_palette, palette(), 768), 0);
  std::vector<uint8_t> kept(saved, saved + SCREEN_BYTES);
  run_to(900);
  ASSERT_TRUE(snapshot(3, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, kept.data(), SCREEN_BYTES), 0) << "saved once";
}

TEST_F(Parting, WithoutItsDataTheBeatStillDrivesTheRings) {
  boot_with_data(empty_data_dir());
  start_scene(4);
  run_to(158);
  EXPECT_EQ(entry(35), (Rgb{40 + 23 * 14 / 20, 46 + 17 * 14 / 20, 63}));
  EXPECT_EQ(at(126 + 29, 100), 35);
  for (int i = 160; i < 240; i++) EXPECT_EQ(count(uint8_t(i)), 0) << "no sprite without the sheet";
  run_through_end();
  EXPECT_EQ(scene(), 5) << "the show moved on";
  EXPECT_EQ(scene4.beats, 19u);
  for (const scenetest::SoundRecord& r : sounds())
    EXPECT_TRUE(r.call == SOUND_CALL_LOAD || r.call == SOUND_CALL_STOP_ALL)
        << "a call on a sample that failed to load, at " << r.elapsed;
}
