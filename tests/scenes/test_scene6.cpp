// The oxygen atom: the nucleus's geometry and timing, the plasma and its flow, the sound cues on
// the timeline, what the frame holds at the arrival, the flash, the dimming and the burst, the
// snapshot, the begin step's turns for the mixer, and the scene without its data.
#include "scenes/scene6.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "show/sequencer.h"
#include "engine/numeric.h"
#include "engine/pump.h"
#include "gfx/palette.h"
#include "tests/scenes/scene_fixture.h"

using Atom = scenetest::SceneTest;
using scenetest::Rgb;

namespace {

// Elapsed ticks of the timeline's marks: the last arrival, the third, fourth and fifth lines.
constexpr uint32_t COMPLETE = 476;
constexpr uint32_t THIRD_LINE = 657;
constexpr uint32_t FOURTH_LINE = 904;
constexpr uint32_t FIFTH_LINE = 1212;

int pumps;
void count_pump() { pumps++; }

// Pixels of the ring's colour; every one of them must lie within a pixel of radius r.
int ring_pixels(const uint8_t* frame, int r) {
  int n = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      if (frame[y * 320 + x] != 31) continue;
      int d2 = (x - 160) * (x - 160) + (y - 84) * (y - 84);
      if (d2 < (r - 1) * (r - 1) || d2 > (r + 1) * (r + 1)) return -1;
      n++;
    }
  return n;
}

bool plasma_only(const uint8_t* frame) {
  for (int i = 0; i < 64000; i++)
    if (frame[i] < 64 || frame[i] > 191) return false;
  return true;
}

}  // namespace

TEST(AtomGeometry, HomesOrbitsAndArrivals) {
  build_sine_table_256();
  const int32_t table[16][2] = {{160, 84}, {167, 86}, {160, 92}, {153, 86}, {156, 78}, {165, 78},
                                {171, 94}, {163, 99}, {154, 98}, {147, 92}, {145, 83}, {149, 74},
                                {157, 69}, {166, 70}, {173, 76}, {175, 85}};
  int32_t x[16], y[16];
  scene6_nucleon_homes(x, y);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(x[i], table[i][0]) << "nucleon " << i;
    EXPECT_EQ(y[i], table[i][1]) << "nucleon " << i;
  }

  struct OrbitCase {
    int32_t radius, flatness, turn, angle, x, y;
  };
  const OrbitCase orbits[] = {
      {28, 256, 0, 0, 188, 84},     // along +x, untilted
      {52, 128, 0, 256, 160, 110},  // a quarter turn on an orbit squashed to half height
      {28, 256, 256, 0, 160, 112},  // the orbit itself turned a quarter
      {52, 175, 512, 0, 108, 84},   // turned a half: the point of angle 0 on the left
      {28, 90, 0, 768, 160, 75},    // the flattest orbit's top: 28 * 90 / 256 = 9 up
  };
  for (const OrbitCase& c : orbits) {
    int32_t ox, oy;
    orbit_point(c.radius, c.flatness, c.turn, c.angle, &ox, &oy);
    EXPECT_EQ(ox, c.x) << c.radius << " " << c.flatness << " " << c.turn << " " << c.angle;
    EXPECT_EQ(oy, c.y) << c.radius << " " << c.flatness << " " << c.turn << " " << c.angle;
  }

  scene_timeline(&scene6.script, SCENE6_TIMELINE, 5);
  const uint32_t starts[] = {175, 435, 657, 904, 1212, 1690};  // scene ticks of the timeline
  for (int i = 0; i <= 5; i++) EXPECT_EQ(caption_line_start(&scene6.script, i) + 175, starts[i]) << i;
  EXPECT_EQ(nucleon_arrival(0), 20u);
  EXPECT_EQ(nucleon_arrival(1), 38u);  // 300 / 16 + 20, truncated
  EXPECT_EQ(nucleon_arrival(8), 170u);
  EXPECT_EQ(nucleon_arrival(15), 301u);
  for (int i = 1; i < 16; i++) EXPECT_GT(nucleon_arrival(i), nucleon_arrival(i - 1)) << "one after another";
}

TEST(AtomPlasma, ValuesAndASeamlessRamp) {
  uint8_t p[768] = {};
  scene6_plasma_colours(p);
  auto at = [&](int i) { return Rgb{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; };
  EXPECT_EQ(at(64), (Rgb{6, 0, 0})) << "dark red";
  EXPECT_EQ(at(127), (Rgb{32, 23, 23})) << "dusky pink";
  for (int i = 0; i < 64; i++) EXPECT_EQ(at(64 + i), at(191 - i)) << "the ramp comes back, " << i;
  for (int i = 65; i < 128; i++) {
    EXPECT_GE(at(i)[0], at(i - 1)[0]) << i;
    EXPECT_GE(at(i)[1], at(i - 1)[1]) << i;
  }
  EXPECT_EQ(at(63), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(192), (Rgb{0, 0, 0}));

  int low = 255, high = 0;
  for (int y = 0; y < 200; y += 3)
    for (int x = 0; x < 320; x += 3) {
      int v = scene6_plasma_value(x, y);
      low = std::min(low, v), high = std::max(high, v);
    }
  EXPECT_GE(low, 64);
  EXPECT_LE(high, 191);
  EXPECT_GT(high - low, 100) << "the plasma spans most of its ramp";
}

TEST_F(Atom, BeginGivesTheMixerTurnsWhileThePlasmaIsComputed) {
  pumps = 0;
  engine_set_pump(count_pump);
  start_scene(6);
  pass();  // the begin step
  engine_set_pump(sound_pump);
  EXPECT_EQ(pumps, 13) << "one turn every 16 rows of the plasma";
  ASSERT_NE(scene6.plasma, nullptr);
}

TEST_F(Atom, SoundsOnTheTimeline) {
  start_scene(6);
  run_through_end();
  struct Cue {
    const char* file;
    SoundCall call;
    uint32_t elapsed;
    int volume;
    uint32_t ms;
  };
  const Cue cues[] = {
      {"audios\\gronde.wav", SOUND_CALL_PLAY_EX, 2, 0, 0},  // silent, looping, on the first frame
      {"audios\\cristal.wav", SOUND_CALL_PLAY, COMPLETE, 0, 0},
      {"audios\\souffle.wav", SOUND_CALL_PLAY, FOURTH_LINE, 0, 0},
  };
  for (const Cue& c : cues) {
    auto calls = sounds_of(c.file, c.call);
    ASSERT_EQ(calls.size(), 1u) << c.file;
    EXPECT_EQ(calls[0].elapsed, c.elapsed) << c.file;
    EXPECT_EQ(calls[0].result, SOUND_OK) << c.file;
  }
  auto rumble = sounds_of("audios\\gronde.wav", SOUND_CALL_PLAY_EX)[0];
  EXPECT_EQ(rumble.flags, SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL);
  EXPECT_EQ(rumble.volume, 0);
  auto fades = sounds_of("audios\\gronde.wav", SOUND_CALL_FADE);
  ASSERT_EQ(fades.size(), 2u);
  EXPECT_EQ(fades[0].elapsed, 2u);
  EXPECT_EQ(fades[0].volume, 150);
  EXPECT_EQ(fades[0].ms, 2500u);
  EXPECT_EQ(fades[1].elapsed, 1760u) << "the first frame of the fade-out";
  EXPECT_EQ(fades[1].volume, 0);
  EXPECT_EQ(fades[1].ms, 2000u);
  for (const char* f : {"audios\\gronde.wav", "audios\\cristal.wav", "audios\\souffle.wav"})
    EXPECT_EQ(sounds_of(f, SOUND_CALL_FREE).size(), 1u) << f;
}

TEST_F(Atom, OnlyThePlasmaBeforeTheTimelineAndItFlows) {
  start_scene(6);
  run_to(172);
  std::vector<uint8_t> before(palette(), palette() + 768);
  run_to(174);
  EXPECT_TRUE(plasma_only(frame())) << "no nucleon yet";
  // One step of the flow per frame: each plasma entry takes its upper neighbour's colour (both
  // frames past the fade-in, so shown as they are).
  for (int i = 64; i < 191; i++)
    EXPECT_EQ(entry(i), (Rgb{before[(i + 1) * 3], before[(i + 1) * 3 + 1], before[(i + 1) * 3 + 2]})) << i;
  EXPECT_EQ(entry(191), (Rgb{before[64 * 3], before[64 * 3 + 1], before[64 * 3 + 2]}));
  run_to(176);
  EXPECT_FALSE(plasma_only(frame())) << "the first nucleon flies in";
}

TEST_F(Atom, ArrivalBringsTheRingTheBoxTheCountsAndTheOrbits) {
  start_scene(6);
  run_to(COMPLETE - 2);
  EXPECT_EQ(count(31), 0) << "no ring before the last arrival";
  EXPECT_EQ(count(26), 0) << "no box before the last arrival";
  run_to(COMPLETE);
  EXPECT_GT(ring_pixels(frame(), 20), 60) << "the ring starts at radius 20";
  // The box: black inside a frame of 26, the number, the letter in the glyph shades, the name.
  EXPECT_EQ(at(244, 10), 26);
  EXPECT_EQ(at(306, 66), 26);
  EXPECT_EQ(at(244, 40), 26);
  EXPECT_EQ(at(300, 30), 241);
  EXPECT_GT(count(26, 248, 14, 255, 21), 5) << "the 8";
  int glyph = 0;
  for (int c = 32; c < 48; c++) glyph += count(uint8_t(c), 260, 18, 291, 49);
  EXPECT_GT(glyph, 60) << "the O from the glyph sheet";
  for (int c = 32; c < 48; c++) EXPECT_EQ(count(uint8_t(c), 0, 0, 259, 199), 0) << "glyph shade " << c;
  EXPECT_GT(count(26, 248, 54, 303, 61), 20) << "Oxyg\x8Ane";
  EXPECT_GT(count(26, 280, 54, 287, 61), 5) << "the accented letter has a glyph";
  EXPECT_GT(count(48, 10, 12, 81, 19), 20) << "8 PROTONS";
  EXPECT_GT(count(49, 10, 22, 89, 29), 20) << "8 NEUTRONS";
  EXPECT_EQ(entry(48), entry(19)) << "in the brightest proton shade";
  EXPECT_EQ(entry(49), entry(23)) << "in the brightest neutron shade";
  EXPECT_GT(count(241, 11, 13, 82, 20), 5) << "their shadow";
  EXPECT_GT(count(24), 30) << "the dashed orbits";
  EXPECT_GT(count(25), 20) << "the electrons";
  int protons = count(17, 140, 60, 180, 110), neutrons = count(21, 140, 60, 180, 110);
  EXPECT_GT(protons, 50);
  EXPECT_GT(neutrons, 50);
  EXPECT_EQ(entry(31), (Rgb{63, 63, 63})) << "a white ring";
  EXPECT_EQ(entry(17), (Rgb{43, 12, 10})) << "a red proton";

  run_to(COMPLETE + 18);
  EXPECT_GT(ring_pixels(frame(), 92), 200) << "the ring at radius 92, its last frame";
  run_to(COMPLETE + 20);
  EXPECT_EQ(count(31), 0) << "the ring lasts 20 ticks";
  EXPECT_EQ(at(300, 30), 241) << "the box stays";
}

TEST_F(Atom, DimmingProbeSparksThenTheBurst) {
  start_scene(6);
  run_to(FOURTH_LINE - 2);
  EXPECT_EQ(count(29) + count(30), 0) << "no probe before the fourth line";
  EXPECT_EQ(entry(19), (Rgb{63, 30, 24}));
  run_to(FOURTH_LINE + 140);
  // Nucleus colours at 106/256 after 140 ticks of dimming; the rest untouched.
  EXPECT_EQ(entry(19), (Rgb{63 * 106 / 256, 30 * 106 / 256, 24 * 106 / 256}));
  EXPECT_EQ(entry(23), (Rgb{56 * 106 / 256, 56 * 106 / 256, 60 * 106 / 256}));
  EXPECT_EQ(entry(24), (Rgb{30, 44, 63}));
  // The probe, its base point risen to 214, fills the bottom middle.
  EXPECT_GT(count(29, 130, 106, 190, 199), 1000);
  EXPECT_GT(count(30), 100);
  EXPECT_EQ(count(29, 0, 0, 319, 100), 0) << "no higher than its rise";
  EXPECT_GT(count(27) + count(28), 100) << "the sparks";

  run_to(FIFTH_LINE + 8);
  EXPECT_GT(count(26, 244, 10, 306, 66), 50) << "the box before the burst moves anything";
  run_to(FIFTH_LINE + 10);
  EXPECT_EQ(count(26), 0) << "the box is gone once the burst has begun";
  EXPECT_EQ(count(241), 0) << "and the labels' shadows";
  run_to(FIFTH_LINE + 200);
  // Burst 400: the nucleons have flown far off the nucleus.
  int nucleus = 0;
  for (int c = 17; c <= 23; c++) nucleus += count(uint8_t(c), 140, 64, 180, 104);
  EXPECT_EQ(nucleus, 0);
}

// The nucleus dims from the fourth line on, but the counts keep the colours they came with, well
// above the brightest plasma, until the burst takes them away.
TEST_F(Atom, CountsStayReadableWhileTheNucleusDims) {
  struct Label {
    const char* text;
    int x0, y0, x1, y1;
    Rgb colour;  // the brightest proton or neutron shade
  };
  const Label labels[] = {{"8 PROTONS", 10, 12, 81, 19, {63, 30, 24}},
                          {"8 NEUTRONS", 10, 22, 89, 29, {56, 56, 60}}};
  start_scene(6);
  for (uint32_t e : {FOURTH_LINE - 2, FOURTH_LINE + 100, FOURTH_LINE + 140, FIFTH_LINE, FIFTH_LINE + 8}) {
    run_to(e);
    int brightest_plasma = 0;
    for (int c = 64; c <= 191; c++) {
      Rgb p = entry(c);
      brightest_plasma = std::max(brightest_plasma, p[0] + p[1] + p[2]);
    }
    for (const Label& l : labels) {
      int letters = 0;
      for (int y = l.y0; y <= l.y1; y++)
        for (int x = l.x0; x <= l.x1; x++) {
          const uint8_t v = at(x, y);
          if (v == 241 || (v >= 64 && v <= 191) || (v >= 24 && v <= 31)) continue;  // shadow, plasma, sparks
          ASSERT_EQ(shown(x, y), l.colour) << l.text << " at tick " << e << ", " << x << "," << y;
          letters++;
        }
      EXPECT_GT(letters, 20) << l.text << " at tick " << e;
      EXPECT_GE(3 * (l.colour[0] + l.colour[1] + l.colour[2]), 4 * brightest_plasma) << l.text;
    }
  }
  EXPECT_EQ(entry(19), (Rgb{63 * 106 / 256, 30 * 106 / 256, 24 * 106 / 256})) << "the nucleus itself dims";
}

TEST_F(Atom, SnapshotOnTheFirstFrameOfTheThirdLine) {
  start_scene(6);
  const uint8_t *f, *p;
  run_to(THIRD_LINE - 1);
  EXPECT_FALSE(snapshot(5, &f, &p));
  run_to(THIRD_LINE + 1);
  ASSERT_TRUE(snapshot(5, &f, &p));
  EXPECT_EQ(std::memcmp(f, frame(), 64000), 0) << "the frame presented at 658";
  EXPECT_EQ(std::memcmp(p, palette(), 768), 0);
  std::vector<uint8_t> kept(f, f + 64000);
  run_to(THIRD_LINE + 40);
  ASSERT_TRUE(snapshot(5, &f, &p));
  EXPECT_EQ(std::memcmp(f, kept.data(), 64000), 0) << "saved once";
}

TEST_F(Atom, WithoutItsDataTheAtomStillForms) {
  boot_with_data(empty_data_dir());
  start_scene(6);
  run_to(COMPLETE);
  EXPECT_FALSE(scene6.font_loaded);
  EXPECT_EQ(count(26, 244, 10, 306, 10), 63) << "the box's frame";
  int glyph = 0;
  for (int c = 32; c < 48; c++) glyph += count(uint8_t(c));
  EXPECT_EQ(glyph, 0) << "no letter without the glyph sheet";
  EXPECT_GT(count(17) + count(21), 100) << "the nucleus";
  run_through_end();
  EXPECT_FALSE(begun(6)) << "the scene played to its end";
  for (const char* f : {"audios\\gronde.wav", "audios\\cristal.wav", "audios\\souffle.wav"}) {
    auto loads = sounds_of(f, SOUND_CALL_LOAD);
    ASSERT_EQ(loads.size(), 1u) << f;
    EXPECT_LT(loads[0].result, 0) << f;
  }
  for (const scenetest::SoundRecord& r : sounds()) {
    if (r.scene != 6) continue;
    EXPECT_EQ(r.call, SOUND_CALL_LOAD) << "nothing is played, faded or freed without its file";
  }
}
