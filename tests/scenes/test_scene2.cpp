// The probe breathing: the breath envelope and the glow colours it lights, the 24-gon ellipse,
// the generated breath against the 4.2 s cycle the glow assumes, the breath's cues, the glow
// following the sample (or the clock without it), how the three layers stack, the timeline's
// keys and the snapshot.
#include "scenes/scene2.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/voice.h"
#include "core/present.h"
#include "scenes/scene_services.h"
#include "show/sequencer.h"
#include "engine/numeric.h"
#include "gfx/draw.h"
#include "tests/scenes/scene_fixture.h"

using ProbeScene = scenetest::SceneTest;
using scenetest::Rgb;

namespace {

// The glow's sixteen palette entries run from 48, the outermost ring, to 63, the innermost.
constexpr int GLOW_FIRST = 48;

Rgb rgb(const uint8_t* palette, int i) { return {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]}; }

// The sixteen ring colours expected b ms into a breath, made with the scene's own envelope and
// colour functions so that they can be compared with the palette shown. The callers reduce b to
// 0..4199 first.
std::vector<Rgb> glow_for(uint32_t b) {
  uint8_t p[768] = {};
  scene2_glow_colours(p, scene2_breath_envelope(b));
  std::vector<Rgb> out;
  for (int i = 0; i < 16; i++) out.push_back(rgb(p, GLOW_FIRST + i));
  return out;
}

}  // namespace

TEST(ProbeBreath, EnvelopeRisesOver1700msAndFallsBackOver2500ms) {
  build_sine_table_256();
  EXPECT_EQ(scene2_breath_envelope(0), 0);
  EXPECT_EQ(scene2_breath_envelope(1700), 256);
  EXPECT_LE(scene2_breath_envelope(4199), 2);
  EXPECT_NEAR(scene2_breath_envelope(850), 256 * std::sin(M_PI / 4), 1.0) << "half way in: sin 45 degrees";
  EXPECT_NEAR(scene2_breath_envelope(2950), 256 * std::cos(M_PI / 4), 1.0) << "half way out";
  // Both loops compare with the ms before, so they start at 1 and at 1701, the first one past the
  // top. ASSERT stops at the first bad ms instead of reporting thousands.
  for (uint32_t b = 1; b < 1700; b++)
    ASSERT_GE(scene2_breath_envelope(b), scene2_breath_envelope(b - 1)) << b;
  for (uint32_t b = 1701; b < 4200; b++)
    ASSERT_LE(scene2_breath_envelope(b), scene2_breath_envelope(b - 1)) << b;
}

TEST(ProbeBreath, GlowRingsLightFromTheInsideOut) {
  uint8_t p[768];
  // A known filler throughout the palette, so that a write just outside the sixteen entries shows
  // at 47 or 64.
  std::memset(p, 0x55, sizeof p);
  scene2_glow_colours(p, 0);
  for (int i = 0; i <= 10; i++)
    EXPECT_EQ(rgb(p, GLOW_FIRST + i), (Rgb{6, 3, 8})) << "ring " << i << " at rest";
  for (int i = 11; i < 16; i++)
    EXPECT_GT(rgb(p, GLOW_FIRST + i)[0], 6) << "inner ring " << i << " glows at rest";
  EXPECT_EQ(rgb(p, GLOW_FIRST - 1), (Rgb{0x55, 0x55, 0x55})) << "only entries 48..63 are written";
  EXPECT_EQ(rgb(p, GLOW_FIRST + 16), (Rgb{0x55, 0x55, 0x55}));

  // At these five envelope values no channel may get darker from one ring to the next one inward.
  for (int32_t f : {0, 64, 128, 192, 256}) {
    scene2_glow_colours(p, f);
    for (int i = 1; i < 16; i++)
      for (int c = 0; c < 3; c++)
        EXPECT_GE(p[(GLOW_FIRST + i) * 3 + c], p[(GLOW_FIRST + i - 1) * 3 + c]) << f;
  }
  scene2_glow_colours(p, 256);
  EXPECT_EQ(rgb(p, 63), (Rgb{61, 26, 37})) << "the innermost ring at the top of the breath";
  EXPECT_EQ(rgb(p, 48), (Rgb{41, 18, 26})) << "even the outer ring is lit then";
}

TEST_F(ProbeScene, Ellipse24FillsItsBoundingBox) {
  build_sine_table_256();
  clear_screen(0);
  // Corners of a 24-gon stand 15 degrees apart, so the ends of both axes are corners and the box
  // follows exactly from the radii.
  fill_ellipse24(160, 100, 26, 41, 7);
  int x0 = 320, x1 = -1, y0 = 200, y1 = -1;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (back_buffer[y * 320 + x] == 7) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  // Vertices at (186, 100), (160, 141), (134, 100), (160, 59); fills are half-open right and
  // down, and the pointed top row holds a span of no width.
  EXPECT_EQ(x0, 134);
  EXPECT_EQ(x1, 185);
  EXPECT_EQ(y0, 60);
  EXPECT_EQ(y1, 140);
  EXPECT_EQ(back_buffer[100 * 320 + 160], 7);
  EXPECT_EQ(back_buffer[62 * 320 + 136], 0) << "the corners of the box stay empty";
}

TEST_F(ProbeScene, TimelineTimesTheKeysAndTheSnapshot) {
  scene_begin_common(1);
  // Slot 1 gets a marker picture first, so the checks below can tell an untouched slot from one
  // the scene has saved.
  std::memset(back_buffer, 0xEE, SCREEN_BYTES);
  snapshot_save(1);
  start_scene(2);
  pass();
  const uint32_t lines[] = {135, 308, 725, 1029};
  for (int k = 1; k <= 4; k++) EXPECT_EQ(caption_line_start(&scene2.script, k), lines[k - 1]) << "L" << k;
  const uint32_t keys[SCENE2_KEYS] = {0, 380, 613, 970, 1254, 1574};
  for (int k = 0; k < SCENE2_KEYS; k++) EXPECT_EQ(scene2.keys[k].time, keys[k]) << "key " << k;

  const uint8_t *saved, *saved_palette;
  run_to(1048);
  ASSERT_TRUE(snapshot(1, &saved, &saved_palette));
  EXPECT_EQ(saved[0], 0xEE) << "not yet saved at 1048";
  run_to(1050);
  ASSERT_TRUE(snapshot(1, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, frame(), SCREEN_BYTES), 0) << "slot 1 holds the frame at 1050";
  EXPECT_EQ(std::memcmp(saved_palette, palette(), 768), 0);
  // A copy of the slot: comparing the slot with itself through the pointer later would hide a
  // second save.
  std::vector<uint8_t> at1050(saved, saved + SCREEN_BYTES);
  run_to(1200);
  ASSERT_TRUE(snapshot(1, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, at1050.data(), SCREEN_BYTES), 0) << "saved once";
}

TEST_F(ProbeScene, BreathLoopsInFromSilenceAndFadesOutWithTheScene) {
  start_scene(2);
  run_through_end();
  // Up to volume 256 from tick 2 over 2500 ms, then down to 0 from tick 1358 over 1700 ms.
  expect_loop_course("audios\\souffle.wav", 2, {{2, 256, 2500}, {1358, 0, 1700}});
  EXPECT_EQ(sounds_of("audios\\souffle.wav", SOUND_CALL_STOP).size(), 1u);
  EXPECT_EQ(sounds_of("audios\\souffle.wav", SOUND_CALL_FREE).size(), 1u);
}

// The glow's 4.2 s is the sample's own length, and its loud parts fall where the glow rises
// (breathing in, 0..1.7 s) and falls (breathing out, 1.7..4.2 s), quiet at the turns.
TEST_F(ProbeScene, GeneratedBreathCycleIsTheGlowsCycle) {
  start_scene(2);
  pass();
  const SampleId id = scene2.breath.id;
  ASSERT_GE(id, 0) << "the breath was generated and loaded";
  SoundInfo info;
  ASSERT_EQ(sound_get_info(id, &info), SOUND_OK);
  EXPECT_EQ(info.duration, int32_t(SCENE2_BREATH_MS));
  const SampleSlot& slot = mixer.slots[id];
  // The duration above is in whole ms and could hide a few stray samples; cross-multiplying length
  // and rate compares without rounding.
  ASSERT_EQ(uint64_t(slot.length) * 1000, uint64_t(SCENE2_BREATH_MS) * uint64_t(slot.rate))
      << "not a ms more";

  // 4200 ms in windows of 50 ms gives the 84 values expected below.
  const uint32_t window = uint32_t(slot.rate) / 20;  // 50 ms
  std::vector<double> rms;
  for (uint32_t s = 0; s + window <= slot.length; s += window) {
    double sum = 0;
    for (uint32_t i = s; i < s + window; i++) sum += double(slot.data[i]) * slot.data[i];
    rms.push_back(std::sqrt(sum / window));
  }
  ASSERT_EQ(rms.size(), 84u);
  double peak = 0, in_peak = 0, out_peak = 0;
  for (size_t w = 0; w < rms.size(); w++) {
    peak = std::max(peak, rms[w]);
    // 34 windows of 50 ms are 1700 ms; the reference picks which half's maximum this window may
    // raise.
    double& half = w < 34 ? in_peak : out_peak;  // window 34 starts at 1.7 s
    half = std::max(half, rms[w]);
  }
  ASSERT_GT(peak, 1000.0) << "the breath is audible";
  EXPECT_GT(in_peak, 0.4 * peak) << "breathing in while the glow swells";
  EXPECT_GT(out_peak, 0.4 * peak) << "breathing out while it fades";
  EXPECT_LT(rms[0], 0.1 * peak) << "quiet where the loop starts";
  EXPECT_LT(rms[83], 0.1 * peak) << "quiet where it closes";
  EXPECT_LT(rms[34], 0.15 * peak) << "the turn at 1.7 s, when the glow is brightest";
}

// A stalled clock leaves the sample where it was: the glow follows the sample, the picture the
// scene clock.
TEST_F(ProbeScene, GlowFollowsTheBreathsPositionAndThePictureTheClock) {
  start_scene(2);
  run_to(902);
  const std::vector<uint8_t> unstalled(frame(), frame() + SCREEN_BYTES);

  start_scene(2);
  run_to(200);
  // The clock stands at 201 after run_to(200); 701 more make 902, the tick of the frame kept
  // above.
  stall(701);
  ASSERT_EQ(elapsed(), 902u);
  ASSERT_TRUE(sound_is_playing(scene2.breath.id));
  const uint32_t position = sound_get_position_ms(scene2.breath.id);
  pass();
  // The frames hold colour indices, so a glow at another brightness leaves them equal; the
  // difference is in the palette, compared below.
  EXPECT_EQ(std::memcmp(frame(), unstalled.data(), SCREEN_BYTES), 0) << "the picture follows elapsed time";
  const std::vector<Rgb> by_sample = glow_for(position % 4200);
  // By the clock, 902 ticks are 12885 ms, which is 285 ms into a breath. If the sample gave the
  // same colours, the loop below could not tell which of the two the glow follows.
  ASSERT_NE(by_sample, glow_for(902 * 1000 / 70 % 4200)) << "the two clocks must disagree here";
  for (int i = 0; i < 16; i++) EXPECT_EQ(entry(GLOW_FIRST + i), by_sample[i]) << "ring " << i;
}

TEST_F(ProbeScene, WithoutItsDataTheGlowPulsesOnTheSceneClockAndTheScenePlaysOn) {
  boot_with_data(empty_data_dir());
  start_scene(2);
  run_to(120);  // 1714 ms: just past the top of the breath
  EXPECT_EQ(entry(63), (Rgb{61, 26, 37}));
  EXPECT_EQ(entry(48), (Rgb{41, 18, 26}));
  // 294 ticks at 70 a second are 4200 ms, and 588 are 8400.
  for (uint32_t e : {294u, 588u}) {  // whole cycles: at rest
    run_to(e);
    for (int i = 0; i <= 10; i++) EXPECT_EQ(entry(GLOW_FIRST + i), (Rgb{6, 3, 8})) << e << " ring " << i;
  }
  // 10000 ms and 14285 ms, which fall 1600 ms and 1685 ms into a breath.
  for (uint32_t e : {700u, 1000u}) {
    run_to(e);
    const std::vector<Rgb> expect = glow_for(e * 1000 / 70 % 4200);
    for (int i = 0; i < 16; i++) EXPECT_EQ(entry(GLOW_FIRST + i), expect[i]) << e << " ring " << i;
  }
  run_to(1400);
  EXPECT_GT(count(32), 3000) << "the probe is drawn without any data file";
  run_through_end();
  EXPECT_NE(scene(), 2);
  EXPECT_TRUE(sounds_of("audios\\souffle.wav", SOUND_CALL_PLAY_EX).empty());
  EXPECT_TRUE(sounds_of("audios\\souffle.wav", SOUND_CALL_FADE).empty());
}

// Stars only where the probe left black, the outline copy on top and shifted by its parallax,
// the glows on the body where the camera puts them.
TEST_F(ProbeScene, LayersStackStarsBehindAndTheOutlineCopyInFront) {
  start_scene(2);
  for (uint32_t e : {970u, 1400u}) {
    run_to(e);
    // Kept apart, because the back buffer is cleared and redrawn below.
    const std::vector<uint8_t> shown(frame(), frame() + SCREEN_BYTES);
    int stars = 0;
    for (uint8_t v : shown) {
      // The indices by layer: 16 to 23 the stars, 32 to 34 the probe and its outlines, 48 to 63
      // the glow, 0 the black.
      bool known = v == 0 || (v >= 16 && v <= 23) || (v >= 32 && v <= 34) || (v >= 48 && v <= 63);
      ASSERT_TRUE(known) << "colour " << int(v) << " at " << e;
      stars += v >= 16 && v <= 23;
    }
    EXPECT_GT(stars, 40) << e;

    clear_screen(0);
    // The probe alone, through the camera as the frame at e left it, gives the pixels it covers,
    // and the picture shown is checked against this mask. A pass between the two could move the
    // camera and spoil the match.
    draw_texture_rotozoom(&scene2.camera, &scene2.probe, 256, 0);
    int probe = 0;
    for (int i = 0; i < SCREEN_BYTES; i++) {
      const uint8_t alone = back_buffer[i];
      probe += alone != 0;
      if (shown[i] >= 16 && shown[i] <= 23) {
        ASSERT_EQ(alone, 0) << "a star over the probe at " << i;
      }
      if (alone) {
        // 34 is the outline copy, which lies in front and may cover the probe.
        ASSERT_TRUE(shown[i] == alone || shown[i] == 34) << "the probe covered at " << i;
      }
    }
    EXPECT_GT(probe, 3000) << e;

    // The outline copy's displacement from the silhouette's outline is its parallax's.
    double x33 = 0, y33 = 0, x34 = 0, y34 = 0;
    // The copy has the outline's shape, so the distance between the mean positions of colours 33
    // and 34 measures its shift.
    int n33 = 0, n34 = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) {
        if (shown[y * 320 + x] == 33) x33 += x, y33 += y, n33++;
        if (shown[y * 320 + x] == 34) x34 += x, y34 += y, n34++;
      }
    ASSERT_GT(n33, 100);
    ASSERT_GT(n34, 100);
    int32_t px, py, qx, qy;
    // The same point projected with 256, as the probe is drawn above, and with 430; the difference
    // is the parallax expected.
    camera_project(&scene2.camera, 256, 320, 300, &px, &py);
    camera_project(&scene2.camera, 430, 320, 300, &qx, &qy);
    EXPECT_NEAR(x34 / n34 - x33 / n33, qx - px + 0.5, 3.0) << e;
    EXPECT_NEAR(y34 / n34 - y33 / n33, qy - py, 3.0) << e;

    for (int32_t side : {-32, 32}) {
      int32_t gx, gy;
      ASSERT_TRUE(camera_project(&scene2.camera, 256, 320 + side, 220, &gx, &gy));
      const uint8_t v = shown[gy * 320 + gx];
      // The centre must show one of the eight inner rings, 56 to 63, unless the outline copy
      // crosses it there.
      EXPECT_TRUE((v >= 56 && v <= 63) || v == 34) << "glow centre shows " << int(v) << " at " << e;
    }
  }
}
