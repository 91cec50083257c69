// The Sun: the picture through the camera against the picture file, its bands turning and its
// ramp brightening against the palette file, the flame arches on the rim, the symbol burst,
// the rising probe and its rim glow, the timeline and the snapshot, and the scene without its
// data.
#include "scenes/scene5.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/present.h"
#include "scenes/scene_services.h"
#include "engine/numeric.h"
#include "platform/pc.h"
#include "show/scene_order.h"
#include "tests/scenes/scene_fixture.h"

using SunScene = scenetest::SceneTest;
using scenetest::Rgb;

namespace {

// Gives the file's first size bytes, or an empty vector when it cannot be opened or holds fewer,
// so one ASSERT_FALSE(empty()) in the caller covers both failures. A longer file is accepted and
// its tail ignored.
std::vector<uint8_t> read_data(const char* path, size_t size) {
  std::vector<uint8_t> bytes(size);
  std::FILE* f = dos_fopen(path, "rb");
  if (!f) return {};
  size_t n = std::fread(bytes.data(), 1, size, f);
  std::fclose(f);
  if (n != size) return {};
  return bytes;
}

// Takes the three bytes as they stand, unscaled, so the palette file and entry() must use the same
// range for the comparisons to hold.
Rgb file_entry(const std::vector<uint8_t>& pal, int i) {
  return {pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]};
}

// Both bounds belong to the range.
bool in(uint8_t v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

TEST(SunSymbols, TheTableInItsOrder) {
  const char* expect[SCENE5_ELEMENTS] = {"H",  "He", "C",  "N",  "O",  "Ne", "Mg",
                                         "Si", "S",  "Fe", "Ca", "Na", "K",  "P"};
  for (int i = 0; i < SCENE5_ELEMENTS; i++) EXPECT_STREQ(scene5_elements[i], expect[i]);
}

// Symbol i first leaves at 23 * i and flies for 210 ticks, then starts again from the centre. The
// calls probe both sides of each of these limits.
TEST(SunSymbols, BurstStartsStaggeredAndFliesOutDimming) {
  // A plain TEST does not go through the scene fixture, so the sine table has to be built here
  // first.
  build_sine_table_256();
  Scene5Symbol s;
  for (int i = 0; i < SCENE5_SYMBOLS; i++) {
    const uint32_t start = 23 * uint32_t(i);
    // Symbol 0 starts at tick 0, where start - 1 would wrap round to the largest uint32_t instead
    // of naming an earlier tick.
    if (i > 0) {
      EXPECT_FALSE(scene5_symbol(start - 1, i, 0, 0, &s)) << "symbol " << i << " before its start";
    }
    ASSERT_TRUE(scene5_symbol(start, i, 100, 50, &s)) << "symbol " << i << " at its start";
    EXPECT_EQ(s.colour, 19);
    // The factor 1.5 undoes the vertical squash, so the distance is the same in every direction.
    // One pixel of rounding in y counts as 1.5 here, hence the wide tolerance.
    EXPECT_NEAR(std::hypot(s.x - 100, (s.y - 50) * 1.5), 10.0, 2.5) << "leaves 10 pixels from the centre";
    // 70 ticks later it has flown 90..169 pixels more, before the vertical squash.
    ASSERT_TRUE(scene5_symbol(start + 70, i, 100, 50, &s));
    double d = std::hypot(s.x - 100, (s.y - 50) * 1.5);
    // The bounds are the 10 pixels at the start plus 90 and plus 169, with 3 pixels for rounding.
    EXPECT_GE(d, 100.0 - 3.0) << i;
    EXPECT_LE(d, 179.0 + 3.0) << i;
    ASSERT_TRUE(scene5_symbol(start + 209, i, 100, 50, &s));
    EXPECT_EQ(s.colour, 16) << "dimmest at the end of its flight";
    ASSERT_TRUE(scene5_symbol(start + 210, i, 100, 50, &s));
    EXPECT_EQ(s.colour, 19) << "a new symbol from the centre";
    EXPECT_NEAR(std::hypot(s.x - 100, (s.y - 50) * 1.5), 10.0, 2.5);
  }
  EXPECT_TRUE(scene5_symbol(483, 21, 0, 0, &s)) << "the last starts 483 ticks after the fourth line";
  EXPECT_FALSE(scene5_symbol(482, 21, 0, 0, &s));
}

TEST(SunShimmer, NeverReachesTheBrighterPalette) {
  build_sine_table_256();
  // Both start at the wrong end of the range, so the checks below pass only if the sweep really
  // comes near 0.8 and really touches 0.
  float top = 0, bottom = 1;
  for (uint32_t e = 0; e < scene5_definition.timing.duration; e++) {
    top = std::max(top, scene5_shimmer(e));
    bottom = std::min(bottom, scene5_shimmer(e));
  }
  EXPECT_LE(top, 0.8f);
  EXPECT_GE(top, 0.79f);
  EXPECT_EQ(bottom, 0.0f);
  EXPECT_EQ(scene5_shimmer(256), 0.0f);  // 3 x 256 = three quarters of a turn
  // 3 x 768 = 2304 steps, two full turns of 1024 and a quarter more, where the sine peaks.
  EXPECT_FLOAT_EQ(scene5_shimmer(768), 0.8f);
}

TEST(SunProbe, RisesFrom306To206In60Ticks) {
  EXPECT_EQ(scene5_probe_y(0), 306);
  EXPECT_EQ(scene5_probe_y(30), 256);
  // At tick 59 the probe has climbed 98 of its 100 pixels, 306 - 98 = 208. From tick 60 on it
  // stays at 206.
  EXPECT_EQ(scene5_probe_y(59), 208);
  EXPECT_EQ(scene5_probe_y(60), 206);
  EXPECT_EQ(scene5_probe_y(600), 206);
}

TEST_F(SunScene, TimelineTimesTheKeysAndTheSnapshot) {
  scene_begin_common(1);
  // Fills slot 4 with a recognisable frame before the scene starts. While the slot still reads
  // 0xEE the scene has not saved, which a leftover picture could not show.
  std::memset(back_buffer, 0xEE, SCREEN_BYTES);
  snapshot_save(4);
  start_scene(5);
  pass();
  // Elapsed ticks of the lines. The script counts from its own origin, so SCENE5_CAPTION_ORIGIN is
  // added to each start before comparing.
  const uint32_t lines[] = {210, 592, 774, 956, 1291, 1681, 1898};
  for (int k = 0; k <= 6; k++)
    EXPECT_EQ(caption_line_start(&scene5.script, k) + SCENE5_CAPTION_ORIGIN, lines[k]) << "line " << k;
  // After the key at 0, the camera's keys sit on the third, fourth, fifth and seventh lines, so
  // moving a caption moves the camera with it.
  const uint32_t keys[SCENE5_KEYS] = {0, 774, 956, 1291, 1898};
  for (int k = 0; k < SCENE5_KEYS; k++) EXPECT_EQ(scene5.keys[k].time, keys[k]) << "key " << k;

  const uint8_t *saved, *saved_palette;
  run_to(1430);
  ASSERT_TRUE(snapshot(4, &saved, &saved_palette));
  EXPECT_EQ(saved[0], 0xEE) << "not yet saved at 1430";
  run_to(1432);
  ASSERT_TRUE(snapshot(4, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, frame(), SCREEN_BYTES), 0) << "slot 4 holds the frame at 1432";
  EXPECT_EQ(std::memcmp(saved_palette, palette(), 768), 0);
  // A copy, because a second save could change the memory that saved points to and the comparison
  // at 1600 would then prove nothing.
  const std::vector<uint8_t> at1432(saved, saved + SCREEN_BYTES);
  run_to(1600);
  ASSERT_TRUE(snapshot(4, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, at1432.data(), SCREEN_BYTES), 0) << "saved once";
}

// Texels of the picture file land where the camera projects them, turned and zoomed; beyond
// the picture the screen is black.
TEST_F(SunScene, PictureThroughTheCameraBlackBeyondItsEdges) {
  const std::vector<uint8_t> raw = read_data("images\\soleil.raw", SCREEN_BYTES);
  ASSERT_FALSE(raw.empty());
  start_scene(5);
  for (uint32_t e : {2u, 956u, 1600u}) {
    run_to(e);
    const Camera* camera = &scene5.camera;
    int checked = 0;
    // The margin of 4 keeps the 3 x 3 neighbourhood read below inside the 320 x 200 picture.
    for (int ty = 4; ty < 196; ty += 6)
      for (int tx = 4; tx < 316; tx += 6) {
        int32_t sx, sy;
        if (!camera_project(camera, 256, tx, ty, &sx, &sy)) continue;
        const uint8_t v = at(sx, sy);
        if (in(v, 16, 25) || v == 241) continue;  // arches, probe and symbols drawn over it
        // Projection rounds to whole pixels, so the screen may show a direct neighbour of the
        // texel asked for. Any match among the nine is accepted.
        bool near = false;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) near |= at(sx, sy) == raw[(ty + dy) * 320 + tx + dx];
        EXPECT_TRUE(near) << "texel " << tx << "," << ty << " at " << e;
        checked++;
      }
    // Guards against a loop that skips nearly everything: the grid has 32 x 52 = 1664 texels, and
    // those off the screen or drawn over are not counted.
    EXPECT_GT(checked, 300) << e;
  }
  run_to(100);
  // Zoomed out: the picture is smaller than the screen, and black around it.
  for (int32_t corner : {0, 319}) {
    // Projects a point four texels beyond the left or right edge. The assertion that it falls
    // within the screen shows that the edge itself is in view.
    int32_t sx, sy;
    camera_project(&scene5.camera, 256, corner == 0 ? -4 : 323, 100, &sx, &sy);
    ASSERT_TRUE(sx > 0 && sx < 319);
    EXPECT_EQ(at(sx, sy), 0) << "outside the picture at " << sx << "," << sy;
  }
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(319, 199), 0);
  EXPECT_NE(at(160, 100), 0);
}

// The bands 192..223 turn one entry every other frame from the file's order; the ramp swings
// between the file's colours and (0.8 of the way to) the colours 14 entries up.
TEST_F(SunScene, BandsTurnAndTheDiscBrightensAgainstThePaletteFile) {
  const std::vector<uint8_t> pal = read_data("images\\soleil.pal", 768);
  ASSERT_FALSE(pal.empty());
  start_scene(5);
  run_to(200);  // frames at 4, 8, .. 200 turned the bands: 50 steps
  // 50 % 16 = 2, so entry 192 now shows the file's 194. Each band wraps within its own 16 entries
  // and takes no colour from the other.
  for (int j = 0; j < 16; j++) {
    EXPECT_EQ(entry(192 + j), file_entry(pal, 192 + (j + 50) % 16)) << "band 1 entry " << j;
    EXPECT_EQ(entry(208 + j), file_entry(pal, 208 + (j + 50) % 16)) << "band 2 entry " << j;
  }
  run_to(202);
  for (int j = 0; j < 16; j++) EXPECT_EQ(entry(192 + j), file_entry(pal, 192 + (j + 50) % 16)) << "202 keeps";
  run_to(204);
  for (int j = 0; j < 16; j++) EXPECT_EQ(entry(192 + j), file_entry(pal, 192 + (j + 51) % 16)) << "204 turns";

  run_to(256);  // shimmer weight 0: the file's own colours
  for (int i = 64; i < 192; i++) EXPECT_EQ(entry(i), file_entry(pal, i)) << i;
  run_to(768);  // weight 0.8
  for (int i = 0; i < 128; i++) {
    // The target is clamped to the ramp's last entry, 191: i = 120 would reach 134 and uses 127
    // instead.
    Rgb a = file_entry(pal, 64 + i), b = file_entry(pal, 64 + std::min(i + 14, 127)), expect;
    // Blends in float and truncates, as the exact comparison requires: from 10 toward 20 gives 18.
    for (int c = 0; c < 3; c++) expect[c] = int(0.8f * float(b[c] - a[c]) + float(a[c]));
    EXPECT_EQ(entry(64 + i), expect) << 64 + i;
  }
}

// Five arches standing on the rim (82 texels out, 8..20 high), 72/1024 of a turn wide each.
TEST_F(SunScene, FlameArchesStandOnTheRim) {
  start_scene(5);
  for (uint32_t e : {2u, 500u}) {
    run_to(e);
    int32_t cx, cy;
    // Texel (160, 100) is the middle of the disc, from which radius and angle are measured.
    camera_project(&scene5.camera, 256, 160, 100, &cx, &cy);
    // A zoom of 256 means one pixel per texel. Dividing by scale turns screen distances into
    // texels, so the same limits hold at both ticks.
    const double scale = camera_zoom(&scene5.camera) / 256.0;
    int per_arch[5] = {};
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) {
        if (!in(at(x, y), 23, 25)) continue;
        const double r = std::hypot(x - cx, y - cy) / scale;
        EXPECT_GE(r, 82 - 3.0) << x << "," << y << " at " << e;
        EXPECT_LE(r, 102 + 3.0) << x << "," << y << " at " << e;
        // The direction in 1024ths of a turn, less the camera's own angle, which leaves the angle
        // within the picture.
        int a = int(std::lround(std::atan2(y - cy, x - cx) * 1024 / (2 * M_PI))) - scene5.camera.angle;
        int arch = -1;
        for (int k = 0; k < 5; k++) {
          // Wraps the difference into -512..511; the added 1024 is needed since % keeps a negative
          // sign. For a = 10 and the arch at 934, -924 becomes 100, the short way round.
          int d = ((a - (90 + 211 * k)) % 1024 + 1024 + 512) % 1024 - 512;
          // Half an arch is 36 units and 4 more allow for rounding. The centres are at least 180
          // apart, so a pixel cannot match two arches.
          if (std::abs(d) <= 40) arch = k;
        }
        EXPECT_GE(arch, 0) << "a flame pixel off every arch at " << x << "," << y;
        if (arch >= 0) per_arch[arch]++;
      }
    for (int k = 0; k < 5; k++) EXPECT_GT(per_arch[k], 20) << "arch " << k << " at " << e;
  }
}

TEST_F(SunScene, SymbolsBurstFromTheCentreFromTheFourthLine) {
  start_scene(5);
  run_to(954);
  for (int i = 0; i < SCREEN_BYTES; i++) ASSERT_FALSE(in(frame()[i], 16, 19)) << "a symbol before 956";
  run_to(1000);  // 44 ticks in: symbols 0 and 1 in flight
  int32_t cx, cy;
  camera_project(&scene5.camera, 256, 160, 100, &cx, &cy);
  Scene5Symbol s[2];
  // Asks for the places with the centre the camera gives at this frame, 44 ticks after the fourth
  // line at 956. The third symbol is not due until tick 46.
  ASSERT_TRUE(scene5_symbol(44, 0, cx, cy, &s[0]));
  ASSERT_TRUE(scene5_symbol(44, 1, cx, cy, &s[1]));
  Scene5Symbol third;
  ASSERT_FALSE(scene5_symbol(44, 2, cx, cy, &third));
  int inside[2] = {}, shadow = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t v = at(x, y);
      shadow += v == 241;
      if (!in(v, 16, 19)) continue;
      bool placed = false;
      // The box of the text: 16 columns a letter from x - 9, and 16 rows from y - 9. For "He" it
      // runs from x - 9 to x + 22.
      for (int k = 0; k < 2; k++)
        if (x >= s[k].x - 9 && x <= s[k].x + 16 * int(std::strlen(s[k].text)) - 10 && y >= s[k].y - 9 &&
            y <= s[k].y + 6) {
          placed = true;
          inside[k] += v == s[k].colour;
        }
      EXPECT_TRUE(placed) << "symbol colour at " << x << "," << y;
    }
  EXPECT_GT(inside[0], 10);
  EXPECT_GT(inside[1], 10);
  EXPECT_GT(shadow, 10) << "each symbol has its black shadow";
}

TEST_F(SunScene, ProbeRisesAsASilhouetteWithAGlowingRim) {
  start_scene(5);
  run_to(1288);
  EXPECT_EQ(count(20) + count(21), 0) << "no probe before the fifth line";
  EXPECT_EQ(entry(21), (Rgb{63, 30, 8})) << "the rim's colour before the sixth line";
  struct Mark {
    uint32_t elapsed;
    int top;  // the dish's top row: base y - 132 - 15
  };
  // At 1320 the probe is 29 ticks into its rise, its base at 306 - 48 = 258 and its top at 258 -
  // 147 = 111. By 1400 it rests at 206, giving 59.
  for (Mark m : {Mark{1300, 145}, Mark{1320, 111}, Mark{1400, 59}}) {
    run_to(m.elapsed);
    // These starting values lie outside the screen, so a frame without the probe fails the checks
    // below.
    int top = 200, left = 320, right = -1;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++)
        if (at(x, y) == 20 || at(x, y) == 21)
          top = std::min(top, y), left = std::min(left, x), right = std::max(right, x);
    EXPECT_EQ(top, m.top) << m.elapsed;
    EXPECT_NEAR((left + right) / 2.0, 160.0, 1.0) << m.elapsed;
  }
  EXPECT_GT(count(20), 1500);
  EXPECT_GT(count(21), 150);
  EXPECT_EQ(entry(21), (Rgb{63, 30, 8}));
  // The sixth line starts at 1681 and a quarter of 294 is 73.5, so 1756 is just past the brightest
  // point. The lowest point, near 1904, equals the resting colour.
  run_to(1756);  // a quarter of the rim's 294-tick pulse into the sixth line
  EXPECT_EQ(entry(21), (Rgb{63, 60, 48}));
  run_to(1904);  // three quarters
  EXPECT_EQ(entry(21), (Rgb{63, 30, 8}));
}

TEST_F(SunScene, WithoutItsDataTheSunIsBlackAndTheRestPlaysOn) {
  boot_with_data(empty_data_dir());
  start_scene(5);
  // At tick 100 neither symbols nor probe are due, which leaves the arches as the only thing
  // drawn.
  run_to(100);
  int arches = 0;
  for (int i = 0; i < SCREEN_BYTES; i++) {
    ASSERT_TRUE(frame()[i] == 0 || in(frame()[i], 23, 25)) << "only the arches on black, at " << i;
    arches += frame()[i] != 0;
  }
  EXPECT_GT(arches, 100);
  run_to(1400);
  EXPECT_GT(count(20), 1500) << "the probe";
  EXPECT_GT(count_range(16, 19), 50) << "the symbols";
  run_through_end();
  EXPECT_NE(scene(), 5);
  // Neither sound may be started when its sample could not be loaded.
  EXPECT_TRUE(sounds_of("audios\\gronde.wav", SOUND_CALL_PLAY_EX).empty());
  EXPECT_TRUE(sounds_of("audios\\souffle.wav", SOUND_CALL_PLAY).empty());
}

// Frames dropped: the picture is the same, only the turning bands stand elsewhere.
TEST_F(SunScene, AfterAStallOnlyTheBandsDiffer) {
  start_scene(5);
  run_to(1000);
  // Copies, since the second start of the scene draws over both the frame and the palette.
  const std::vector<uint8_t> picture(frame(), frame() + SCREEN_BYTES), colours(palette(), palette() + 768);
  start_scene(5);
  pass();
  // One long gap replaces the run of frames up to 1000. What depends on elapsed time must come out
  // equal, while the bands step by frames shown and miss most of their 250 steps.
  stall(999);
  pass();
  EXPECT_EQ(std::memcmp(frame(), picture.data(), SCREEN_BYTES), 0);
  EXPECT_EQ(std::memcmp(palette(), colours.data(), 192 * 3), 0);
  EXPECT_EQ(std::memcmp(palette() + 224 * 3, colours.data() + 224 * 3, 32 * 3), 0);
  EXPECT_NE(std::memcmp(palette() + 192 * 3, colours.data() + 192 * 3, 32 * 3), 0);
}
