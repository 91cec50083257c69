// Rain, then cracked ground: the caption's sentence and timing, the crack walk, the ground
// texture and the shimmer, the sound cues of both halves, the frames around the cut, the
// camera's keys, the rising probe, the snapshot, and the scene without its data.
#include "scenes/scene7.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "core/present.h"
#include "show/sequencer.h"
#include "engine/numeric.h"
#include "gfx/draw.h"
#include "show/scene_order.h"
#include "tests/scenes/scene_fixture.h"

using Rain = scenetest::SceneTest;
using scenetest::Rgb;

namespace {

constexpr uint32_t SENTENCE = 709;  // the third line, in elapsed ticks
constexpr uint32_t CUT = 1065;      // the fourth line
constexpr uint32_t PROBE = 1677;    // the sixth line

// Characters of a UTF-8 text: every byte that does not continue a sequence.
int utf8_characters(const char* s) {
  int n = 0;
  for (; *s; s++) n += (static_cast<unsigned char>(*s) & 0xC0) != 0x80;
  return n;
}

}  // namespace

TEST(RainCaption, OneSentenceOf77CharactersIn81BytesOnTheThirdLine) {
  EXPECT_EQ(std::strlen(SCENE7_SENTENCE), 81u);
  EXPECT_EQ(utf8_characters(SCENE7_SENTENCE), 77);
  char text[SCENE7_CAPTION_BYTES];
  scene7_caption_text(text);
  // Split it again at '|': six lines of 64, 57, 81, 68, 71 and 45 bytes, blanks but the third.
  const size_t expected[] = {64, 57, 81, 68, 71, 45};
  std::vector<std::string> lines;
  std::string current;
  for (const char* c = text; *c; c++) {
    if (*c == '|') {
      lines.push_back(current);
      current.clear();
    } else {
      current += *c;
    }
  }
  lines.push_back(current);
  ASSERT_EQ(lines.size(), 6u);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(lines[i].size(), expected[i]) << "line " << i;
    if (i == 2) continue;
    EXPECT_EQ(lines[i].find_first_not_of(' '), std::string::npos) << "line " << i;
  }
  EXPECT_EQ(lines[2], SCENE7_SENTENCE);

  caption_prepare(&scene7.script, text);
  const uint32_t starts[] = {175, 457, 709, 1065, 1364, 1677, 1876};  // scene ticks
  for (int i = 0; i <= 6; i++) EXPECT_EQ(caption_line_start(&scene7.script, i) + 175, starts[i]) << i;
  EXPECT_EQ(scene7.script.line_length[2], 77) << "one display character per character";
  for (int i = 0; i < scene7.script.line_length[2]; i++)
    EXPECT_NE(scene7.script.text[scene7.script.line_start[2] + i], '?') << "every letter has its code, " << i;
}

TEST_F(Rain, CrackWalksAndTheGroundTexture) {
  build_sine_table_256();  // as every scene's opening builds it
  // An unbranched crack: a walk of 7-pixel steps in the two crack colours, starting at its point.
  clear_screen(0);
  draw_crack(0, 0, 100, 100, 0, 10, 0, 12345);
  EXPECT_EQ(get_pixel(100, 100), 80);
  int minx = 320, maxx = -1, miny = 200, maxy = -1, drawn = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t v = get_pixel(x, y);
      if (!v) continue;
      EXPECT_TRUE(v == 80 || v == 81) << x << "," << y;
      minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
      drawn++;
    }
  EXPECT_GE(minx, 100 - 70);
  EXPECT_LE(maxx, 100 + 71);
  EXPECT_GE(miny, 100 - 70);
  EXPECT_LE(maxy, 100 + 70);
  EXPECT_GT(maxx - 100, 30) << "heading along +x, drifting by at most 30/1024 of a turn a step";
  EXPECT_GT(drawn, 40);
  // The offset moves the whole crack.
  std::vector<uint8_t> first(back_buffer, back_buffer + 64000);
  clear_screen(0);
  draw_crack(-20, 30, 120, 70, 0, 10, 0, 12345);
  EXPECT_EQ(std::memcmp(back_buffer, first.data(), 64000), 0);
  // Side cracks only while depth lasts.
  int plain = drawn, branched = 0;
  for (uint32_t salt = 0; salt < 40 && !branched; salt++) {
    clear_screen(0);
    draw_crack(0, 0, 160, 100, 0, 20, 0, salt);
    int a = int(64000 - std::count(back_buffer, back_buffer + 64000, 0));
    clear_screen(0);
    draw_crack(0, 0, 160, 100, 0, 20, 1, salt);
    int b = int(64000 - std::count(back_buffer, back_buffer + 64000, 0));
    if (b > a) branched = b;
  }
  EXPECT_GT(branched, plain) << "some walk branches with depth 1";

  // The texture's tiles are one picture: the callback drawn at any offset shows the texels the
  // tiler stored there, grain and cracks alike, in the ground's colours only.
  ASSERT_EQ(texture_create(&scene7.ground, 640, 400), 0);
  render_into_texture(&scene7.ground, draw_cracked_ground);
  int cracks = 0;
  for (int i = 0; i < 640 * 400; i++) {
    uint8_t v = scene7.ground.pixels[i];
    ASSERT_TRUE(v >= 68 && v <= 81) << i;
    cracks += v >= 79;
  }
  EXPECT_GT(cracks, 640 * 400 / 50) << "a cracked ground";
  EXPECT_LT(cracks, 640 * 400 / 3);
  // Cracks are clipped segment by segment (the clipped end rounds), so a 7-pixel step that
  // crosses a tile's edge may land a pixel off; nowhere else may the pictures differ.
  clear_screen(0);
  draw_cracked_ground(-200, -150);
  int far_mismatches = 0, near_mismatches = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      const int u = x + 200, v = y + 150;
      if (back_buffer[y * 320 + x] == scene7.ground.pixels[v * 640 + u]) continue;
      const int edge =
          std::min({x, 319 - x, y, 199 - y, std::abs(u - 319), std::abs(u - 638), std::abs(v - 200)});
      (edge < 8 ? near_mismatches : far_mismatches)++;
    }
  EXPECT_EQ(far_mismatches, 0);
  EXPECT_LT(near_mismatches, 64000 / 200);
  texture_free(&scene7.ground);
}

TEST_F(Rain, ShimmerShiftsRowsWithoutWrapping) {
  build_sine_table_256();
  std::set<int> shifts;
  for (uint32_t elapsed : {0u, 5u, 1200u, 1777u}) {
    for (int i = 0; i < 64000; i++) back_buffer[i] = uint8_t((i % 320) * 7 + i / 320);
    std::vector<uint8_t> old(back_buffer, back_buffer + 64000);
    scene7_shimmer(elapsed);
    for (int r = 0; r < 200; r++) {
      int w = sin1024(int32_t(11 * elapsed + 23 * r)) / 128;
      shifts.insert(w);
      for (int x = 0; x < 320; x++) {
        int from = std::min(319, std::max(0, x + w));  // an edge repeats its end pixel
        ASSERT_EQ(back_buffer[r * 320 + x], old[r * 320 + from]) << elapsed << " row " << r << " x " << x;
      }
    }
  }
  EXPECT_EQ(shifts, (std::set<int>{-2, -1, 0, 1, 2}));
}

TEST_F(Rain, SoundsOfBothHalves) {
  start_scene(7);
  run_through_end();
  expect_loop_course("audios\\vent.wav", 2, {{2, 90, 2500}, {1946, 0, 2000}});

  // Drips only while it rains, never closer than 10 ticks, each on a drop's first splash frame.
  auto drips = sounds_of("audios\\goutte.wav", SOUND_CALL_PLAY);
  ASSERT_GT(drips.size(), 5u);
  uint32_t last = 0;
  for (const scenetest::SoundRecord& d : drips) {
    EXPECT_LT(d.elapsed, CUT);
    EXPECT_GT(d.elapsed - last, 9u) << d.elapsed;
    EXPECT_EQ(d.result, SOUND_OK);
    bool splashing = false;
    for (uint32_t i = 0; i < 70; i++) {
      uint32_t h = hash32(i, 3360), p = h % 30 + 60, f = (d.elapsed + (h >> 8) % p) % (p + 12);
      splashing |= (h & 3) == 0 && f >= p && f < p + 3;
    }
    EXPECT_TRUE(splashing) << d.elapsed;
    last = d.elapsed;
  }

  // Cracks only over the ground: each on the first frame drawn when the tick's hash allows it and
  // more than 85 ticks have passed since the last.
  auto cracks = sounds_of("audios\\craque.wav", SOUND_CALL_PLAY);
  std::vector<uint32_t> expected;
  uint32_t previous = 0;
  for (uint32_t e = CUT + 1; e < scene7_definition.timing.duration; e += 2) {
    if (e - previous > 85 && (hash32(e / 2, 196) & 15) == 0) {
      expected.push_back(e);
      previous = e;
    }
  }
  ASSERT_GT(expected.size(), 2u);
  std::vector<uint32_t> heard;
  for (const scenetest::SoundRecord& c : cracks) heard.push_back(c.elapsed);
  EXPECT_EQ(heard, expected);
  for (const char* f : {"audios\\vent.wav", "audios\\goutte.wav", "audios\\craque.wav"})
    EXPECT_EQ(sounds_of(f, SOUND_CALL_FREE).size(), 1u) << f;
}

// The end step frees the crack that broke out 12 ticks before: it must die away in 5 ms, each
// step no larger than the crack's own step there plus the fade's share, not drop to silence.
TEST_F(Rain, TheEndStepLetsTheCrackDieAway) {
  constexpr uint32_t FADE = 110;  // 5 ms at 22050 Hz
  start_scene(7);
  run_to(2085);  // the last frame; the next pass runs the end step
  auto cracks = sounds_of("audios\\craque.wav", SOUND_CALL_PLAY);
  ASSERT_FALSE(cracks.empty());
  ASSERT_EQ(cracks.back().elapsed, 2074u) << "the crack still sounding at the end";
  const int16_t last = sound()[314];
  const std::vector<int16_t> own = voices_continuation(315);
  ASSERT_GT(std::abs(int(own[0])), 300) << "a loud moment of the crack";
  pass();
  ASSERT_EQ(begun(7), 0) << "the end step ran";
  const int16_t* out = sound();
  int previous = last, own_previous = last;
  for (uint32_t k = 0; k < FADE; k++) {
    int allowed = std::abs(own[k] - own_previous) + std::abs(int(own[k])) / int(FADE) + 1;
    ASSERT_LE(std::abs(out[k] - previous), allowed) << "frame " << k << " of the end pass";
    previous = out[k], own_previous = own[k];
  }
  for (uint32_t k = FADE; k < 315; k++) ASSERT_EQ(out[k], 0) << "silent from 5 ms on, at " << k;
}

TEST_F(Rain, TheRainHalfAndItsSubtitle) {
  start_scene(7);
  run_to(300);
  EXPECT_GT(count(22), 40000) << "the dark sky";
  EXPECT_GT(count(16, 0, 189, 319, 189), 250) << "the horizon";
  EXPECT_GT(count(17, 120, 60, 200, 188), 3000) << "the standing probe";
  EXPECT_GT(count_range(18, 21), 100) << "rain streaks";
  EXPECT_GT(count_range(160, 239), 100) << "drops and splashes";
  EXPECT_EQ(count(240) + count(241), 0) << "no caption yet";
  EXPECT_EQ(entry(22), (Rgb{3, 5, 9}));

  run_to(SENTENCE - 1);
  EXPECT_EQ(count(240), 0);
  run_to(SENTENCE + 1);
  EXPECT_GT(count(240, 16, 138, 23, 153), 5) << "the first letter, at the start of a centred row of 36";
  EXPECT_EQ(count(240, 24, 138, 319, 199), 0) << "only the first letter is typed";

  run_to(900);  // the sentence typed out in full: three centred rows ending just above the horizon
  for (int row = 0; row < 3; row++) EXPECT_GT(count(240, 0, 138 + 17 * row, 319, 153 + 17 * row), 40) << row;
  EXPECT_EQ(count(240, 0, 0, 319, 136), 0);
  // The horizon runs under the caption, not through it: neither letters nor their outline on its
  // row or below, and the row all horizon but where a splash lands on it.
  EXPECT_EQ(count(240, 0, 189, 319, 199) + count(241, 0, 189, 319, 199), 0);
  EXPECT_GT(count(241, 0, 184, 319, 188), 0) << "the last row sits right above it";
  for (int x = 0; x < 320; x++) {
    const uint8_t v = at(x, 189);
    EXPECT_TRUE(v == 16 || (v >= 160 && v < 240)) << "horizon at " << x << ": " << int(v);
  }
  EXPECT_EQ(entry(240), (Rgb{60, 58, 52})) << "full brightness mid-line";
}

TEST_F(Rain, TheCutToTheGroundThroughBlack) {
  start_scene(7);
  run_to(CUT - 9);  // 1056: the colours start to dim
  EXPECT_EQ(entry(22)[2], 9 * 225 >> 8);
  run_to(CUT - 1);  // the last frame of the rain, at level 25
  EXPECT_GT(count(22), 30000);
  EXPECT_EQ(entry(16), (Rgb{40 * 25 >> 8, 46 * 25 >> 8, 56 * 25 >> 8}));
  EXPECT_EQ(entry(247), (Rgb{63, 63, 63})) << "interface colours keep the fade level alone";
  run_to(CUT + 1);
  EXPECT_EQ(count_range(64, 81), 64000) << "the ground fills the screen";
  EXPECT_EQ(entry(79), (Rgb{52 * 25 >> 8, 36 * 25 >> 8, 18 * 25 >> 8})) << "coming back at level 25";
  run_to(CUT + 11);
  EXPECT_EQ(entry(64), (Rgb{22, 12, 4}));
  EXPECT_EQ(entry(79), (Rgb{52, 36, 18}));
  EXPECT_EQ(entry(80), (Rgb{5, 3, 1}));

  // Exactly at the cut (reached only when frames are dropped) the frame is entirely black.
  start_scene(7);
  pass();
  stall(CUT - 1);
  pass();
  ASSERT_EQ(elapsed(), CUT + 1);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) ASSERT_EQ(shown(x, y), (Rgb{0, 0, 0})) << x << "," << y;
  EXPECT_EQ(count_range(64, 81), 64000) << "the ground, drawn at level 0";
}

TEST_F(Rain, TheCameraMeetsItsKeysAndTheProbeRises) {
  // At a key's tick the texel at the key's point lies under the screen centre (moved sideways
  // by that row's shimmer).
  struct Key {
    uint32_t elapsed;
    int x, y;
  };
  for (const Key& k : {Key{1364, 330, 230}, Key{PROBE, 520, 250}}) {
    start_scene(7);
    pass();
    stall(k.elapsed - 1);
    pass();
    ASSERT_TRUE(scene7.ground_created);
    int w = sin1024(int32_t(11 * k.elapsed + 23 * 100)) / 128;
    EXPECT_EQ(at(160 - w, 100), scene7.ground.pixels[k.y * 640 + k.x]) << k.elapsed;
    EXPECT_EQ(scene7.camera.x, k.x << 16) << k.elapsed;
    EXPECT_EQ(scene7.camera.y, k.y << 16) << k.elapsed;
  }
  EXPECT_EQ(scene7.keys[3].time, 2086u) << "the last key at the scene's end";
  EXPECT_EQ(scene7.keys[0].time, CUT);

  start_scene(7);
  run_to(PROBE - 1);
  EXPECT_EQ(count(23), 0) << "no glowing probe before the sixth line";
  run_to(PROBE + 49);
  EXPECT_GT(count(23), 300) << "the outline, drawn twice a pixel apart";
  int top = 200;
  for (int y = 0; y < 200 && top == 200; y++)
    if (count(23, 0, y, 319, y)) top = y;
  // Base point at 286 - 2 * 49 = 188 (risen almost all the way); the dish's centre stands
  // 150 * 905 / 1024 = 132 pixels above it, its radius 150 * 108 / 1024 = 15.
  EXPECT_EQ(top, 188 - 132 - 15);
}

TEST_F(Rain, SnapshotJustAfter809) {
  start_scene(7);
  const uint8_t *f, *p;
  run_to(808);
  EXPECT_FALSE(snapshot(6, &f, &p));
  run_to(810);
  ASSERT_TRUE(snapshot(6, &f, &p));
  EXPECT_EQ(std::memcmp(f, frame(), 64000), 0);
  EXPECT_EQ(std::memcmp(p, palette(), 768), 0);
  EXPECT_GT(count(240), 100) << "with the sentence on it";
}

TEST_F(Rain, WithoutItsDataItStillRainsAndCracks) {
  boot_with_data(empty_data_dir());
  start_scene(7);
  run_to(300);
  EXPECT_FALSE(scene7.sheet_loaded);
  EXPECT_EQ(count_range(160, 239), 0) << "no drops without the sheet";
  EXPECT_GT(count_range(18, 21), 100) << "the streaks still fly";
  EXPECT_GT(count(17), 3000) << "the probe still stands";
  run_to(1300);
  EXPECT_EQ(count_range(64, 81), 64000) << "the ground is drawn, not loaded";
  run_through_end();
  EXPECT_FALSE(begun(7)) << "the scene played to its end";
  for (const char* f : {"audios\\vent.wav", "audios\\goutte.wav", "audios\\craque.wav"}) {
    auto loads = sounds_of(f, SOUND_CALL_LOAD);
    ASSERT_EQ(loads.size(), 1u) << f;
    EXPECT_LT(loads[0].result, 0) << f;
  }
  for (const scenetest::SoundRecord& r : sounds()) {
    if (r.scene != 7) continue;
    EXPECT_EQ(r.call, SOUND_CALL_LOAD) << "nothing is played, faded or freed without its file";
  }
}
