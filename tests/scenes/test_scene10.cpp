// NOUS and AUTRES: the scale's growth, the word's cloud and the sprites around it, the chimes
// and the ambience on the timeline, "AUTRES" and its fade, the centre star, the streaks, the
// turn of the whole picture, the cloud's colours sliding warm, the snapshot's pass, and the
// scene without its data.
#include "scenes/scene10.h"

#include <cstring>
#include <vector>

#include "core/present.h"
#include "tests/scenes/scene_fixture.h"

namespace {

constexpr uint8_t CLOUD_FIRST = 16, CLOUD_LAST = 31, STARS_FIRST = 32, STARS_LAST = 35;
constexpr uint8_t LABEL = 36, CENTRE_STAR = 37, STREAKS_FIRST = 38, STREAKS_LAST = 41;
constexpr uint8_t SHEET_FIRST = 160, SHEET_LAST = 239;

using Nous = scenetest::SceneTest;

}  // namespace

TEST(NousScale, GrowsByElevenPercentPerSecond) {
  struct Case {
    uint32_t c;
    int32_t scale;
  };
  const Case cases[] = {
      {0, 256},        // 1:1 until caption time starts
      {356, 447},      // line 1
      {1250, 1825},    // line 5
      {1710, 3760},    // the last drawn frame, elapsed 1920
      {700, 769},      // ten seconds: 256 e^1.1
      {5000, 102400},  // held at 400 times
  };
  for (const Case& k : cases) EXPECT_EQ(nous_scale(k.c), k.scale) << k.c;
  EXPECT_LT(nous_scale(3812), 102400);
  EXPECT_EQ(nous_scale(3814), 102400);
}

TEST_F(Nous, ChimesOnLinesZeroTwoAndFiveAmbienceAcrossTheScene) {
  start_scene(10);
  run_through_end();
  std::vector<uint32_t> chimes;
  for (const auto& r : sounds_of("audios\\cristal.wav", SOUND_CALL_PLAY)) {
    EXPECT_EQ(r.result, SOUND_OK);
    chimes.push_back(r.elapsed);
  }
  EXPECT_EQ(chimes, (std::vector<uint32_t>{210, 762, 1460}))
      << "line 0 at 210, line 2 from 761, line 5 at 1460";
  EXPECT_TRUE(sounds_of("audios\\cristal.wav", SOUND_CALL_PLAY_EX).empty());

  expect_loop_course("audios\\espace.wav", 2, {{2, 200, 2500}, {1748, 0, 2500}});
  EXPECT_EQ(sounds_of("audios\\espace.wav", SOUND_CALL_FREE).size(), 1u);
  EXPECT_EQ(sounds_of("audios\\cristal.wav", SOUND_CALL_FREE).size(), 1u);
  EXPECT_EQ(sound_active_voices(), 0);
}

TEST_F(Nous, TheWordStandsCrispInTheMiddleAmongTheSprites) {
  start_scene(10);
  run_to(4);  // not yet turned (angle 4 / 6 = 0), scale 1:1
  ASSERT_GT(scene10.point_count, 200) << "the word's points from the glyph sheet";
  ASSERT_LE(scene10.point_count, 700);
  // Every point of the word at 1.5 times its 128 x 32 glyph row, centred: within 96 pixels
  // across and 24 up and down of the centre (plus the second pixel of each point).
  const int cloud = count_range(CLOUD_FIRST, CLOUD_LAST);
  EXPECT_GT(cloud, scene10.point_count) << "two pixels per point, few overlaps";
  EXPECT_EQ(count_range(CLOUD_FIRST, CLOUD_LAST, 64, 76, 255, 124), cloud);
  // Four letters: cloud pixels in each quarter of the word's width.
  for (int q = 0; q < 4; q++)
    EXPECT_GT(count_range(CLOUD_FIRST, CLOUD_LAST, 64 + 48 * q, 76, 111 + 48 * q, 124), 30) << q;
  EXPECT_GT(count_range(SHEET_FIRST, SHEET_LAST), 500) << "the sprites";
  EXPECT_EQ(count_range(SHEET_FIRST, SHEET_LAST, 0, 66, 319, 133), 0) << "kept out of the word's band";
  EXPECT_GT(count_range(STARS_FIRST, STARS_LAST), 100) << "the star field";
  run_to(200);
  EXPECT_EQ(entry(16), (scenetest::Rgb{30, 44, 63})) << "blue-white at scale 1";
  EXPECT_EQ(entry(31), (scenetest::Rgb{60, 63, 63}));
}

TEST_F(Nous, AutresDriftsRightAndFadesOnLineOne) {
  start_scene(10);
  run_to(564);
  EXPECT_EQ(count(LABEL), 0) << "not before line 1";
  const uint8_t *saved, *saved_palette;
  EXPECT_FALSE(snapshot(9, &saved, &saved_palette));
  run_to(566);  // line 1 begins: the label enters at (200, 40)
  EXPECT_GT(count(LABEL, 200, 40, 247, 47), 30) << "AUTRES, six letters at x = 200";
  EXPECT_EQ(count(LABEL), count(LABEL, 200, 40, 247, 47));
  EXPECT_EQ(entry(LABEL), (scenetest::Rgb{60, 60, 60}));
  ASSERT_TRUE(snapshot(9, &saved, &saved_palette)) << "the snapshot on the first frame of line 1";
  EXPECT_EQ(std::memcmp(saved, frame(), SCREEN_BYTES), 0);
  std::vector<uint8_t> first(saved, saved + SCREEN_BYTES);
  run_to(590);  // s = 24: 48 pixels right, 4 up, fading to 48
  EXPECT_GT(count(LABEL, 248, 36, 295, 43), 30);
  EXPECT_EQ(count(LABEL), count(LABEL, 248, 36, 295, 43));
  EXPECT_EQ(entry(LABEL), (scenetest::Rgb{48, 48, 48}));
  run_to(700);  // off the right edge, and black
  EXPECT_EQ(count(LABEL), 0);
  EXPECT_EQ(entry(LABEL), (scenetest::Rgb{0, 0, 0}));
  ASSERT_TRUE(snapshot(9, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, first.data(), SCREEN_BYTES), 0) << "taken once";
}

TEST_F(Nous, CentreStarStreaksAndTheTurn) {
  struct Case {
    uint32_t elapsed;
    bool star, streaks;
    const char* what;
  };
  const Case cases[] = {
      {700, false, false, "line 1: no star yet"},
      {780, true, false, "line 2: the star is born"},
      {900, true, false, "line 3"},
      {1040, true, true, "line 4: the burst of streaks"},
      {1450, true, true, "line 4, its last frames"},
      {1462, true, false, "line 5: the streaks are gone"},
      {1700, true, false, "after the script's end"},
  };
  start_scene(10);
  for (const Case& c : cases) {
    run_to(c.elapsed);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(at(160, 100) == CENTRE_STAR, c.star);
    EXPECT_EQ(count(CENTRE_STAR) > 0, c.star);
    EXPECT_EQ(count(CENTRE_STAR, 155, 95, 165, 105), count(CENTRE_STAR));
    EXPECT_EQ(count_range(STREAKS_FIRST, STREAKS_LAST) > 500, c.streaks);
    if (!c.streaks) {
      EXPECT_EQ(count_range(STREAKS_FIRST, STREAKS_LAST), 0);
    }
  }
  // At 1536 ticks the picture has turned a quarter: the 200 rows now stand 200 columns wide,
  // and the columns beyond them are uncovered and black.
  start_scene(10);
  run_to(1536);
  EXPECT_EQ(count_range(1, 255, 0, 0, 59, 199), 0);
  EXPECT_EQ(count_range(1, 255, 261, 0, 319, 199), 0);
  EXPECT_GT(count_range(STARS_FIRST, STARS_LAST, 60, 0, 260, 199), 50);
}

TEST_F(Nous, TheCloudSlidesWarmAsItSwells) {
  start_scene(10);
  run_to(1746);  // the last frame before the fade-out: scale 2860, 0.848 of the way to warm
  EXPECT_EQ(entry(16), (scenetest::Rgb{38, 10, 11})) << "from (30, 44, 63) toward (40, 4, 2)";
  EXPECT_EQ(entry(31), (scenetest::Rgb{62, 35, 19})) << "from (60, 63, 63) toward (63, 30, 12)";
  EXPECT_EQ(entry(STARS_FIRST), (scenetest::Rgb{6, 6, 10})) << "the stars keep their colours";
}

TEST_F(Nous, FramesDrawnAfterAStallMatchTheFullRun) {
  // Only the unused label colour keeps a history; every pixel follows the elapsed time.
  std::vector<uint8_t> full;
  start_scene(10);
  run_to(960);
  full.assign(frame(), frame() + SCREEN_BYTES);
  start_scene(10);
  pass();
  stall(959);
  pass();
  EXPECT_EQ(std::memcmp(frame(), full.data(), SCREEN_BYTES), 0);
}

TEST_F(Nous, WithoutItsDataOnlyTheWordAndTheSpritesAreMissing) {
  boot_with_data(empty_data_dir());
  start_scene(10);
  run_to(4);
  EXPECT_EQ(scene10.point_count, 0) << "no glyph sheet, no cloud";
  EXPECT_EQ(count_range(CLOUD_FIRST, CLOUD_LAST), 0);
  EXPECT_EQ(count_range(SHEET_FIRST, SHEET_LAST), 0) << "no sprite sheet, no sprites";
  EXPECT_GT(count_range(STARS_FIRST, STARS_LAST), 100) << "the stars are still there";
  run_to(900);
  EXPECT_EQ(at(160, 100), CENTRE_STAR);
  run_to(1100);
  EXPECT_GT(count_range(STREAKS_FIRST, STREAKS_LAST), 500);
  run_through_end();
  EXPECT_TRUE(sounds_of("audios\\cristal.wav", SOUND_CALL_PLAY).empty());
  EXPECT_TRUE(sounds_of("audios\\espace.wav", SOUND_CALL_PLAY_EX).empty());
  const uint8_t *saved, *saved_palette;
  EXPECT_TRUE(snapshot(9, &saved, &saved_palette));
  EXPECT_EQ(sound_active_voices(), 0);
}
