// The sphere of atoms: its projection, the switch times, the day counter's texts, the two loops'
// cues, the atoms lit from the left and changing for good, their sparks, the nuclei warming,
// the snapshot's pass, and the scene without its data.
#include "scenes/scene11.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/present.h"
#include "tests/scenes/scene_fixture.h"

namespace {

constexpr uint8_t NUCLEUS_LIT = 16, NUCLEUS_SHADED = 17, NUCLEUS_FAR = 18;
constexpr uint8_t CHANGED_FIRST = 19, CHANGED_LAST = 21;
constexpr uint8_t SATELLITE_FIRST = 22, LINK_LIT = 25;
constexpr uint8_t SPARK_FIRST = 27, SPARK_LAST = 29;
constexpr uint8_t COUNTER = 38;

class Atoms : public scenetest::SceneTest {
 protected:
  // The rightmost column holding the colour in rows y0..y1, -1 when none.
  int rightmost(uint8_t colour, int y0, int y1) const {
    int right = -1;
    for (int y = y0; y <= y1; y++)
      for (int x = 0; x < 320; x++)
        if (at(x, y) == colour && x > right) right = x;
    return right;
  }
};

}  // namespace

TEST(AtomSphere, AFibonacciSphereOfRadius70AroundTheRightHalf) {
  static Atom atoms[SCENE11_ATOMS];
  build_atoms(atoms);
  std::memcpy(scene11.atoms, atoms, sizeof atoms);
  int far = 0;
  for (double angle : {0.0, 1.0, 2.5, 4.0}) {
    for (int i = 0; i < SCENE11_ATOMS; i++) {
      int32_t x, y;
      float depth = project_atom(i, angle, &x, &y);
      double u = (x - 200) / 70.0, v = (y - 96) / 70.0;
      EXPECT_NEAR(u * u + v * v + double(depth) * depth, 1.0, 0.04) << i << " at " << angle;
      EXPECT_LE(std::abs(x - 200), 70);
      EXPECT_LE(std::abs(y - 96), 70);
      far += depth < 0;
    }
  }
  EXPECT_NEAR(far, 2 * SCENE11_ATOMS, 20) << "about half of the atoms on the far side";
  // Atom 0 sits near the bottom pole: Y = 1 - 1/120, r = 0.1288, on the x axis at angle 0.
  int32_t x, y;
  EXPECT_FLOAT_EQ(project_atom(0, 0.0, &x, &y), 0.0f);
  EXPECT_EQ(x, 209);
  EXPECT_EQ(y, 165);
  EXPECT_NEAR(project_atom(0, M_PI / 2, &x, &y), 0.1288, 1e-3) << "a quarter turn brings it to the front";
  EXPECT_EQ(x, 200);
  for (const Atom& a : atoms) {
    EXPECT_GE(a.switch_time, 0.658);
    EXPECT_LE(a.switch_time, 21.281);
    EXPECT_GE(a.phase, 0);
    EXPECT_LE(a.phase, 1023);
  }
}

TEST(DayCounter, RacesUpExponentially) {
  struct Case {
    double t;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "JOUR 1"}, {96 / 70.0, "JOUR 1"},      {98 / 70.0, "JOUR 2"},
      {3.0, "JOUR 4"}, {1000 / 70.0, "JOUR 1265"}, {1535 / 70.0, "JOUR 57773"},
  };
  for (const Case& c : cases) {
    char out[32];
    day_counter_text(c.t, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.t;
  }
}

TEST_F(Atoms, TickAndWindFadeInAndOut) {
  start_scene(11);
  run_through_end();
  struct Loop {
    const char* file;
    int volume;
    uint32_t in_ms;
  };
  for (const Loop& l : {Loop{"audios\\tictac.wav", 200, 2000}, Loop{"audios\\vent.wav", 70, 3000}}) {
    SCOPED_TRACE(l.file);
    auto plays = sounds_of(l.file, SOUND_CALL_PLAY_EX);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].elapsed, 2u);
    EXPECT_EQ(plays[0].flags, SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL);
    EXPECT_EQ(plays[0].volume, 0);
    EXPECT_EQ(plays[0].result, SOUND_OK);
    auto fades = sounds_of(l.file, SOUND_CALL_FADE);
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[0].elapsed, 2u);
    EXPECT_EQ(fades[0].volume, l.volume);
    EXPECT_EQ(fades[0].ms, l.in_ms);
    EXPECT_EQ(fades[1].elapsed, 1362u) << "the first frame of the fade-out, from 1361";
    EXPECT_EQ(fades[1].volume, 0);
    EXPECT_EQ(fades[1].ms, 2400u);
    EXPECT_EQ(sounds_of(l.file, SOUND_CALL_FREE).size(), 1u);
  }
  EXPECT_EQ(sound_active_voices(), 0);
}

TEST_F(Atoms, BlueAtomsWithSatellitesLitFromTheLeft) {
  start_scene(11);
  run_to(2);
  EXPECT_EQ(count_range(CHANGED_FIRST, CHANGED_LAST), 0) << "no atom has changed yet";
  EXPECT_EQ(count_range(SPARK_FIRST, SPARK_LAST), 0) << "so no sparks";
  EXPECT_GT(count(NUCLEUS_LIT), 100);
  EXPECT_GT(count(NUCLEUS_SHADED), 20);
  EXPECT_GT(count(NUCLEUS_FAR), 20);
  EXPECT_GT(count_range(SATELLITE_FIRST, LINK_LIT), 200) << "the satellites and their links";
  EXPECT_EQ(count(NUCLEUS_LIT, 223, 0, 319, 199), 0) << "the lit side is the left";
  EXPECT_EQ(count(NUCLEUS_SHADED, 0, 0, 218, 199), 0);
  EXPECT_EQ(count_range(NUCLEUS_LIT, NUCLEUS_FAR, 0, 0, 121, 199), 0) << "the sphere in the right half";
  EXPECT_EQ(count_range(NUCLEUS_LIT, NUCLEUS_FAR, 279, 0, 319, 199), 0);
  EXPECT_GT(count_range(30, 33, 0, 22, 14, 170), 40) << "the three arcs from beyond the left edge";
  EXPECT_EQ(count_range(30, 33, 15, 0, 319, 199), 0);
  EXPECT_GT(count_range(34, 37), 50) << "the streaks";
  EXPECT_GT(count(COUNTER, 10, 10, 57, 25), 30) << "JOUR 1 at the top left";
  EXPECT_LT(rightmost(COUNTER, 10, 25), 10 + 6 * 8);
  EXPECT_GT(count(241, 11, 11, 58, 26), 30) << "with its shadow";
}

TEST_F(Atoms, AtomsChangeForGoodAndThrowSparksForFourSeconds) {
  start_scene(11);
  pass();  // the begin step builds the atoms
  int first = 0;
  for (int i = 1; i < SCENE11_ATOMS; i++)
    if (scene11.atoms[i].switch_time < scene11.atoms[first].switch_time) first = i;
  const double sw = scene11.atoms[first].switch_time;
  uint32_t e = 2;
  while (e / 70.0 < sw) e += 2;  // the first frame at or after the switch
  run_to(e - 2);
  EXPECT_EQ(count_range(CHANGED_FIRST, CHANGED_LAST), 0);
  EXPECT_EQ(count_range(SPARK_FIRST, SPARK_LAST), 0);
  run_to(e);
  EXPECT_GT(count_range(CHANGED_FIRST, CHANGED_LAST), 0) << "atom " << first << " changed at " << sw << " s";
  EXPECT_GT(count(SPARK_LAST), 0) << "its sparks, brightest, still on the atom";
  run_to(e + 70);  // a second on: 22 pixels out, spread apart
  EXPECT_GE(count_range(SPARK_FIRST, SPARK_LAST), 2);

  // At 1000 ticks the counter reads 1265: nine characters of the 8-pixel set.
  run_to(1000);
  EXPECT_GE(rightmost(COUNTER, 10, 25), 10 + 8 * 8);
  EXPECT_LT(rightmost(COUNTER, 10, 25), 10 + 9 * 8);

  // On the last frame every atom has changed: no nucleus and no satellite is left.
  run_to(1534);
  for (uint8_t c :
       {NUCLEUS_LIT, NUCLEUS_SHADED, NUCLEUS_FAR, uint8_t(22), uint8_t(23), uint8_t(24), LINK_LIT})
    EXPECT_EQ(count(c), 0) << int(c);
  EXPECT_GT(count_range(CHANGED_FIRST, CHANGED_LAST), 100);
  int sparking = 0, labelled = 0;
  for (int j = 0; j < SCENE11_ATOMS; j++) {
    double d = 1534 / 70.0 - scene11.atoms[j].switch_time;
    sparking += d >= 0 && d <= 4;
    labelled += d > 0.4 && d <= 4 && j % 6 == 0;
  }
  ASSERT_GT(sparking, 0);
  EXPECT_GT(count_range(SPARK_FIRST, SPARK_LAST), 0) << sparking << " atoms still sparking";
  EXPECT_LE(count_range(SPARK_FIRST, SPARK_LAST), 2 * sparking + 64 * labelled)
      << "two sparks each, and their H";
  // A spark dims to 26 only at the end of its four seconds, and no link is left: any pixel of
  // colour 26 would be a spark older than four seconds.
  EXPECT_EQ(count(26), 0);
  // The nuclei warm over the whole scene but never quite reach the warm colour.
  EXPECT_EQ(scene11.palette[16 * 3], 49);
  EXPECT_EQ(scene11.palette[16 * 3 + 1], 44);
  EXPECT_EQ(scene11.palette[16 * 3 + 2], 34);
}

TEST_F(Atoms, NucleiWarmHalfwayThroughTheScene) {
  start_scene(11);
  run_to(768);  // warmth 0.5
  EXPECT_EQ(entry(NUCLEUS_LIT), (scenetest::Rgb{45, 49, 48})) << "between (40, 56, 63) and (50, 44, 34)";
  EXPECT_EQ(entry(CHANGED_FIRST), (scenetest::Rgb{58, 34, 22})) << "the changed atoms keep their orange";
}

TEST_F(Atoms, SnapshotTenOnTheFirstFrameOfLineThree) {
  start_scene(11);
  const uint8_t *saved, *saved_palette;
  run_to(834);
  EXPECT_FALSE(snapshot(10, &saved, &saved_palette)) << "line 3 begins at 835";
  run_to(836);
  ASSERT_TRUE(snapshot(10, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, frame(), SCREEN_BYTES), 0);
  EXPECT_EQ(std::memcmp(saved_palette, palette(), 768), 0);
  std::string first(reinterpret_cast<const char*>(saved), SCREEN_BYTES);
  run_to(1000);
  ASSERT_TRUE(snapshot(10, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, first.data(), SCREEN_BYTES), 0) << "taken once";
}

TEST_F(Atoms, WithoutItsDataTheSphereStillTurns) {
  boot_with_data(empty_data_dir());
  start_scene(11);
  run_to(600);
  EXPECT_GT(count_range(NUCLEUS_LIT, CHANGED_LAST), 100);
  EXPECT_GT(count(COUNTER), 30);
  run_through_end();
  EXPECT_TRUE(sounds_of("audios\\tictac.wav", SOUND_CALL_PLAY_EX).empty());
  EXPECT_TRUE(sounds_of("audios\\vent.wav", SOUND_CALL_PLAY_EX).empty());
  const uint8_t *saved, *saved_palette;
  EXPECT_TRUE(snapshot(10, &saved, &saved_palette));
  EXPECT_EQ(sound_active_voices(), 0);
}
