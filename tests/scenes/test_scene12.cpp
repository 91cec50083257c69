// Flatline and rewind: the poem's lengths and the parts they time, the heartbeat's heights, the
// impact's flash and shaken zoom, the monitor trace, the rising copy and the
// glow, the snapshot of the glowing probe, and the rewind through the kept pictures (in order,
// torn and speckled, noise where nothing was kept, the first picture standing clean at the end).
#include "scenes/scene12.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/present.h"
#include "scenes/scene_services.h"
#include "gfx/text.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using scenetest::Rgb;

// Splits at each '|' and starts with one empty piece, so there is at least one result: "a||b"
// gives "a", "" and "b", and an empty text gives a single empty string.
std::vector<std::string> segments(const char* text) {
  std::vector<std::string> out(1);
  for (const char* p = text; *p; p++) {
    if (*p == '|')
      out.emplace_back();
    else
      out.back() += *p;
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so an accented letter of two
// bytes counts once. A line of 61 bytes with 3 continuation bytes gives 58.
int utf8_characters(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

struct Centroid {
  double x = 0, y = 0;
  int n = 0;
};

class Scene12 : public scenetest::SceneTest {
 protected:
  // x and y first gather sums and become means at the end. With no pixel of the colour the
  // division is skipped and the result stays (0, 0) with n = 0, so callers that need a real
  // position look at n.
  Centroid centroid(uint8_t index) const {
    Centroid c;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++)
        if (at(x, y) == index) c.x += x, c.y += y, c.n++;
    if (c.n) c.x /= c.n, c.y /= c.n;
    return c;
  }
  // A kept picture of our own in a slot: its frame and the palette it was shown with.
  static void keep(int slot, const std::vector<uint8_t>& frame, const uint8_t* colours) {
    // snapshot_save is given only the slot, so the picture and its palette have to be in place
    // before the call. This overwrites the current back buffer and palette, which is why the tests
    // fill their slots before the scene runs.
    std::memcpy(back_buffer, frame.data(), SCREEN_BYTES);
    set_palette(colours);
    snapshot_save(slot);
  }
};

std::vector<uint8_t> uniform(uint8_t v) { return std::vector<uint8_t>(SCREEN_BYTES, v); }

// Which kept picture a rewind frame comes from: our uniform slots 1..10 hold 64 + slot, slot 0
// holds values 120..179 below an interface-coloured top half, the scene's own slot 11 is black
// ground with its glowing probe. -1: nothing but interface colours (static noise).
int slot_of(const uint8_t* f) {
  // Works from a histogram of the frame, since tearing moves pixels about but leaves most values
  // present. The thresholds leave room for speckles: a uniform slot fills 64000 pixels and needs
  // 40000, slot 0's patterned half fills 32000 and needs 20000.
  std::map<int, int> n;
  for (int i = 0; i < SCREEN_BYTES; i++) n[f[i]]++;
  int pattern = 0;
  for (int v = 120; v < 180; v++) pattern += n[v];
  if (pattern > 20000) return 0;
  for (int k = 1; k <= 10; k++)
    if (n[64 + k] > 40000) return k;
  if (n[0] > 30000) return 11;
  // -2 marks a mixture that matches no slot and is not pure noise either, so a caller asking for k
  // >= 0 or for exactly -1 fails on it.
  int interface = n[241] + n[247] + n[248];
  return interface == SCREEN_BYTES ? -1 : -2;
}

// A sine in 1024ths with 1024 steps to the turn, rounded to the nearest whole number. The mask
// wraps any index, and adding 256, a quarter turn, gives the cosine: sine(256) = 1024.
double sine(int32_t i) { return std::floor(1024.0 * std::sin((i & 1023) * 2.0 * M_PI / 1024.0) + 0.5); }

}  // namespace

TEST(Scene12Poem, FourVersesBetweenTheBlankRunsTimeTheParts) {
  const std::vector<std::string> lines = segments(SCENE12_POEM);
  ASSERT_EQ(lines.size(), 6u);
  const size_t bytes[] = {79, 61, 77, 64, 59, 20};
  const int characters[] = {79, 58, 76, 60, 52, 20};
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].size(), bytes[i]) << "line " << i;
    EXPECT_EQ(utf8_characters(lines[i]), characters[i]) << "line " << i;
  }
  EXPECT_EQ(lines[0], std::string(79, ' '));
  EXPECT_EQ(lines[5], std::string(20, ' '));

  CaptionScript script;
  caption_prepare(&script, SCENE12_POEM);
  ASSERT_EQ(script.count, 6);
  const uint32_t starts[] = {0, 347, 616, 955, 1237, 1497, 1588};
  for (int i = 0; i <= 6; i++) EXPECT_EQ(caption_line_start(&script, i), starts[i]) << "line " << i;
  for (int i = 1; i <= 4; i++) {
    const char* shown = script.text + script.line_start[i];
    EXPECT_EQ(script.line_length[i], characters[i]) << "every letter shows as one glyph";
    EXPECT_EQ(std::strchr(shown, '?'), nullptr) << "a letter the fonts lack: " << shown;
  }
}

TEST(Scene12Heartbeat, HeightsOfTheWavesSpikesAndDips) {
  struct Case {
    int32_t t;
    int height;
  };
  // The sampled peaks at 10, 67, 142, 235, 346 and 475 drop by 3 each time, from 34 to 19, while
  // the gaps between them widen by 18: 57, 75, 93, 111, 129. Before the first beat and from 495 on
  // the line is flat.
  const Case cases[] = {
      {-100, 0}, {0, 0},     {3, 0},    {4, 3},    {7, 3},    {8, 0},    {9, 0},      {10, 34},
      {11, 34},  {12, -12},  {13, -12}, {14, 0},   {21, 0},   {22, 6},   {29, 6},     {30, 0},
      {61, 3},   {67, 31},   {68, 31},  {69, -12}, {142, 28}, {235, 25}, {346, 22},   {475, 19},
      {476, 19}, {477, -12}, {489, 6},  {494, 6},  {495, 0},  {600, 0},  {100000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(heartbeat_height(c.t), c.height) << "t = " << c.t;
}

// The parts start 140 ticks after the caption lines: 347, 616, 955 and 1237 become 487, 756, 1095
// and 1377. Frames are sampled on even ticks, so an odd start first shows one tick later, and each
// change is checked on the frames either side of it.
TEST_F(Scene12, PartsBeginWhereTheCaptionLinesDo) {
  start_scene(12);
  run_to(486);
  EXPECT_GT(count(32), 50) << "486: the front, part 0";
  run_to(488);
  EXPECT_EQ(count(32), 0) << "488: the monitor, part 1";
  EXPECT_GT(count(35), 200);
  run_to(754);
  EXPECT_GT(count(35), 200);
  EXPECT_EQ(count(37), 0);
  run_to(756);
  EXPECT_GT(count(37), 1000) << "756: the large probe, part 2";
  EXPECT_EQ(entry(38), (Rgb{40, 46, 56}));
  run_to(1094);
  EXPECT_EQ(entry(38), (Rgb{40, 46, 56}));
  EXPECT_EQ(entry(39), (Rgb{0, 0, 0})) << "the copy has faded out";
  run_to(1096);
  EXPECT_EQ(entry(38), (Rgb{63, 46, 56})) << "1096: the glow, part 3";
  EXPECT_EQ(entry(37), (Rgb{3, 4, 8}));
  run_to(1246);
  EXPECT_EQ(entry(37), (Rgb{63, 44, 26})) << "warmed through in 150 ticks";
  EXPECT_EQ(entry(38), (Rgb{63, 60, 36}));
  run_to(1376);
  EXPECT_EQ(entry(35), (Rgb{14, 50, 24}));
  run_to(1378);
  // Each channel goes a quarter of the way to the mean of the three, rounded down. For (14, 50,
  // 24) the mean is 29, and (3 * 14 + 29) / 4 = 17, (3 * 50 + 29) / 4 = 44, (3 * 24 + 29) / 4 =
  // 25.
  EXPECT_EQ(entry(35), (Rgb{17, 44, 25})) << "1378: the rewind's greyed colours, part 4";
}

TEST_F(Scene12, ImpactFlashesWhiteAndShakesAZoomedCopyOfTheFrame) {
  start_scene(12);
  run_to(478);
  // The five probes have stopped at x = 224 by 471: under the shaken frames lies this picture.
  const std::vector<uint8_t> still(frame(), frame() + SCREEN_BYTES);
  const Centroid before = centroid(33);
  ASSERT_GT(before.n, 5 * 40);
  EXPECT_NEAR(before.x, 224, 1.5);
  EXPECT_NE(entry(35), (Rgb{63, 63, 63}));

  // Each pixel of a shaken frame shows the texel the camera contract gives for the view
  // (160, 100) at zoom 256 + k/4, shake k/8 and sway k/10 at tick t, k = 110 - (t - 480);
  // the probes' pixels must land exactly there.
  for (int32_t t = 480; t < 487; t += 2) {
    run_to(uint32_t(t));
    // At t = 480, k is 110, so the shake is 13 pixels, the sway 11 steps of the 1024-step turn and
    // the zoom 256 + 27 = 283. The integer divisions truncate and have to stay in this order for
    // the pixels to match exactly.
    const int32_t k = 110 - (t - 480), shake = k / 8, sway = k / 10;
    // The weighted sines reach at most 3 * 1024, so times 64 and divided by 3 they give shake *
    // 65536: the offset in 16.16 fixed point, at most shake pixels.
    const int32_t sx = int32_t(shake * (2 * sine(37 * t) + sine(91 * t + 200)) * 64) / 3;
    const int32_t sy = int32_t(shake * (2 * sine(29 * t + 500) + sine(73 * t + 800)) * 64) / 3;
    const int32_t angle = int32_t(sway * (2 * sine(23 * t + 100) + sine(59 * t + 700))) / 3072;
    const int32_t ex = (160 << 16) + 256 * (sx >> 8), ey = (100 << 16) + 256 * (sy >> 8);
    // Texels per screen pixel in 16.16: at zoom 283 it is 59283, about 0.905 of a texel, which is
    // why the probes cover more pixels than in the still.
    const int32_t step = (1 << 24) / (256 + k / 4);
    const int32_t c = int32_t(sine(angle + 256)) * step >> 10, s = int32_t(sine(angle)) * step >> 10;
    int expected = 0, wrong = 0;
    for (int py = 0; py < 200; py++)
      for (int px = 0; px < 320; px++) {
        const int32_t u = ex + (px - 160) * c + (py - 100) * s, v = ey - (px - 160) * s + (py - 100) * c;
        // Views past the edge repeat the border texels, hence the clamp.
        const int tx = std::min(319, std::max(0, u >> 16)), ty = std::min(199, std::max(0, v >> 16));
        const bool probe = still[ty * 320 + tx] == 33;
        expected += probe;
        // Counts a mismatch in both directions: a probe pixel that is absent and one that should
        // not be there.
        wrong += probe != (at(px, py) == 33);
      }
    EXPECT_GT(expected, before.n) << "grown by the zoom at " << t;
    EXPECT_EQ(wrong, 0) << "probe pixels off the camera's mapping at " << t;
    if (t == 480) {
      for (int i = 0; i < 240; i++) ASSERT_EQ(entry(i), (Rgb{63, 63, 63})) << "entry " << i;
      EXPECT_NE(entry(241), (Rgb{63, 63, 63})) << "interface colours keep their own";
      EXPECT_GT(std::abs(centroid(33).x - before.x), 2.0) << "shaken away from the still";
    }
  }

  // (54 / 110)^2 is about 0.24, so the trace's red of 14 has climbed roughly 12 of the 49 steps to
  // 63. The bounds only ask that it is neither finished nor still full white.
  run_to(536);  // 56 ticks on: (1 - 56/110)^2 of the way to white
  const Rgb trace = entry(35);
  EXPECT_GT(trace[0], 14);
  EXPECT_LT(trace[0], 63);
  run_to(590);  // 110 ticks on: over
  EXPECT_EQ(entry(35), (Rgb{14, 50, 24}));
}

TEST_F(Scene12, WithoutTheFrameCopyTheImpactNeitherShakesNorFlashes) {
  start_scene(12);
  pass();                                       // the begin step
  scene_frame_copy_close(&scene12.frame_copy);  // as when its block could not be had
  run_to(478);
  const Centroid before = centroid(33);
  run_to(480);
  // Without this check the equalities below would also hold if the impact had never come.
  ASSERT_EQ(scene12.impact_happened, 1);
  const Centroid after = centroid(33);
  EXPECT_EQ(after.n, before.n);
  EXPECT_DOUBLE_EQ(after.x, before.x);
  EXPECT_DOUBLE_EQ(after.y, before.y);
  EXPECT_EQ(entry(33), (Rgb{50, 56, 63}));
  EXPECT_EQ(sounds_of("audios\\choc.wav", SOUND_CALL_PLAY).size(), 1u) << "the sound still plays";
}

TEST_F(Scene12, ParticlesStreakUpToTheFrontAndTheProbesLineUpThere) {
  start_scene(12);
  run_to(472);
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      const uint8_t v = at(x, y);
      if (v >= 16 && v <= 23) {
        ASSERT_LT(x, 230) << "a streak beyond the front at " << x << "," << y;
      }
      if (v >= 24 && v <= 31) {
        ASSERT_GE(x, 230) << "a slow dot before the front at " << x << "," << y;
      }
      if (v == 32) {
        ASSERT_EQ(y % 2, 0) << "the front is dotted";
        ASSERT_GE(x, 227);
        ASSERT_LE(x, 233);
      }
      if (v == 33) {
        // Rows 29..52 give j = 0 and rows 59..82 give j = 1. A row above 29 also truncates to 0,
        // so the row bounds in the assertion are needed to reject it.
        const int j = (y + 23 - 52) / 30;  // probe j stands on row 52 + 30j, 23 rows tall
        ASSERT_TRUE(j >= 0 && j < 5 && y <= 52 + 30 * j && y >= 52 + 30 * j - 23) << x << "," << y;
        ASSERT_GE(x, 224 - 7);
        ASSERT_LE(x, 224 + 7);
      }
    }
  }
  EXPECT_GT(count_range(16, 23), 500);
  EXPECT_GT(count_range(24, 31), 100);
  for (int j = 0; j < 5; j++)
    EXPECT_GT(count(33, 216, 52 + 30 * j - 23, 232, 52 + 30 * j), 30) << "probe " << j;

  start_scene(12);  // on their way: probe j reaches 224 at elapsed 447 + 6j, two pixels a tick
  run_to(440);
  for (int j = 0; j < 5; j++) {
    // Probe 0 still has 7 ticks to go and stands at 224 - 14 = 210; probe 4 has 31 and stands at
    // 162.
    const int x = 224 - 2 * (447 + 6 * j - 440);
    EXPECT_GT(count(33, x - 7, 52 + 30 * j - 23, x + 7, 52 + 30 * j), 30) << "probe " << j;
  }
}

TEST_F(Scene12, MonitorTraceKeepsEachBeatWhereTheSweepDrewIt) {
  start_scene(12);
  // A beat at tick b of the monitor is drawn at x = 10 + 2b. The spikes at ticks 10 and 67
  // therefore stand at x = 30 and 144, inside the windows searched below, and heights are measured
  // up from row 96.
  run_to(612);  // u = 125 ticks into the monitor: the head at column 250, x = 260
  auto top_in = [&](int x0, int x1) {
    for (int y = 0; y < 150; y++)
      for (int x = x0; x <= x1; x++)
        if (at(x, y) == 35 || at(x, y) == 36) return y;
    return -1;
  };
  EXPECT_EQ(top_in(20, 40), 96 - 34) << "the first spike, drawn 115 ticks ago";
  EXPECT_EQ(top_in(135, 155), 96 - 31) << "the second one, a little lower";
  EXPECT_EQ(top_in(50, 130), 96 - 6) << "the waves between the two spikes";
  EXPECT_EQ(top_in(263, 266), -1) << "the blank gap ahead of the sweep";
  EXPECT_EQ(top_in(190, 250), 96) << "flat since the second beat's last wave";
  EXPECT_EQ(at(260, 96), 36) << "the bright head";
  EXPECT_EQ(entry(36), (Rgb{50, 63, 54}));
  EXPECT_EQ(entry(35), (Rgb{14, 50, 24}));
  EXPECT_GT(count(240, 0, 150, 319, 199), 100) << "the first verse as a subtitle";
  EXPECT_EQ(count(240, 0, 0, 319, 149), 0);
}

TEST_F(Scene12, PaleCopyRisesOutOfTheProbeAndFades) {
  start_scene(12);
  // The copy rises three rows in four ticks: 44 * 3 / 4 = 33.
  run_to(800);  // 44 ticks into part 2: the copy's base 33 rows up
  int lowest = -1;
  for (int y = 0; y < 200; y++)
    if (count(39, 0, y, 319, y)) lowest = y;
  EXPECT_EQ(lowest, 128 - 33);
  EXPECT_GT(count(37), 1000) << "the probe stays on the ground";
  EXPECT_EQ(at(0, 128), 35) << "the horizon";
  const Rgb copy = entry(39);  // 1 - 44/339 of (50, 56, 63)
  EXPECT_EQ(copy, (Rgb{43, 48, 54}));
}

TEST_F(Scene12, GlowingProbeIsKeptInSlot11) {
  start_scene(12);
  run_to(1214);
  const uint8_t *kept, *colours;
  EXPECT_FALSE(snapshot(11, &kept, &colours)) << "not before 1216";
  run_to(1216);
  ASSERT_TRUE(snapshot(11, &kept, &colours));
  EXPECT_EQ(std::memcmp(kept, frame(), SCREEN_BYTES), 0);
  EXPECT_EQ(std::memcmp(colours, palette(), PALETTE_BYTES), 0);
  EXPECT_GT(count(37), 1000);
  const Rgb body = entry(37);
  EXPECT_GT(body[0], 40) << "well aglow";
}

TEST_F(Scene12, RewindRunsBackThroughTheKeptPicturesToTheFirstOne) {
  // Two known colours let the greying be checked at the end: (60, 30, 0) has the mean 30 and (0,
  // 0, 63) the mean 21.
  Palette colours = {};
  colours[120 * 3] = 60, colours[120 * 3 + 1] = 30;  // (60, 30, 0)
  colours[121 * 3 + 2] = 63;                         // (0, 0, 63)
  std::vector<uint8_t> first(SCREEN_BYTES);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      first[y * 320 + x] = y < 100 ? uint8_t(240 + x % 16) : uint8_t(120 + (7 * x + y) % 60);
  keep(0, first, colours);
  // Slot 11 is left out because the scene keeps its own picture there at 1216, before the rewind
  // begins.
  for (int k = 1; k <= 10; k++) keep(k, uniform(uint8_t(64 + k)), colours);

  start_scene(12);
  run_to(1376);
  std::vector<int> order;
  std::vector<uint32_t> first_at(12, 0);
  for (uint32_t e = 1378; e < 2022; e += 2) {
    run_to(e);
    const int k = slot_of(frame());
    ASSERT_GE(k, 0) << "elapsed " << e;
    // Only changes of slot are recorded, so a picture that came back later would appear twice in
    // the order and fail the comparison.
    if (order.empty() || order.back() != k) {
      order.push_back(k);
      first_at[k] = e;
    }
  }
  EXPECT_EQ(order, (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(first_at[0], 1996u) << "slot 0 from q >= 918";
  EXPECT_GT(first_at[10] - first_at[11], first_at[1] - first_at[2]) << "faster and faster";

  // Torn and speckled until 2022, then still and clean: slot 0, interface colours as 248.
  run_to(2020);
  std::vector<uint8_t> clean = first;
  for (uint8_t& v : clean)
    if (v >= 240) v = 248;
  EXPECT_NE(std::memcmp(frame(), clean.data(), SCREEN_BYTES), 0);
  for (uint32_t e : {2022u, 2050u, 2090u}) {
    run_to(e);
    EXPECT_EQ(std::memcmp(frame(), clean.data(), SCREEN_BYTES), 0) << "elapsed " << e;
  }
  EXPECT_EQ(entry(120), (Rgb{52, 30, 7})) << "a quarter of the way to grey";
  EXPECT_EQ(entry(121), (Rgb{5, 5, 52}));
  run_to(2200);
  EXPECT_EQ(std::memcmp(frame(), clean.data(), SCREEN_BYTES), 0) << "it stands through the fade-out";
}

TEST_F(Scene12, SlotsNeverKeptShowStaticNoiseToTheEnd) {
  start_scene(12);
  std::vector<uint8_t> previous;
  // Sampling starts this late because slot 11 does get kept by the scene and opens the rewind; the
  // noise belongs to the slots after it.
  for (uint32_t e : {1740u, 1900u, 2100u, 2102u, 2216u}) {  // after the poem's end
    run_to(e);
    ASSERT_EQ(slot_of(frame()), -1) << "elapsed " << e;
    int light = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x += 2) {
        ASSERT_EQ(at(x, y), at(x + 1, y));
        light += at(x, y) == 247;
      }
    // There are 32000 pairs, so an even chance gives about 16000 light ones with a deviation near
    // 90; 800 is a wide margin.
    EXPECT_NEAR(light, 16000, 800) << "half the pairs light";
    EXPECT_NE(std::vector<uint8_t>(frame(), frame() + SCREEN_BYTES), previous) << "the noise moves";
    previous.assign(frame(), frame() + SCREEN_BYTES);
  }
}

TEST_F(Scene12, MontageTearsRowsMovesTheBandAndJitters) {
  scene_begin_common(912080);
  Palette colours = {};
  colours[70 * 3] = 60, colours[70 * 3 + 1] = 30;
  std::vector<uint8_t> columns(SCREEN_BYTES), rows(SCREEN_BYTES);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      // The colour tells the source column modulo 64, so a row's shift can be read from any pixel.
      // Both patterns stay below 240, clear of the speckles' 247 and 248.
      columns[y * 320 + x] = uint8_t(64 + x % 64);
      rows[y * 320 + x] = uint8_t(10 + y);
    }
  keep(5, columns, colours);
  keep(6, rows, colours);

  // Elapsed 200: the band at (7 * 200) mod 260 = 100, rows 70..87; glitch 3 * 40 / 4 = 30.
  montage_frame(5, 200, 40);
  for (int y = 0; y < 200; y++) {
    const uint8_t* row = back_buffer + y * 320;
    const bool band = y >= 70 && y <= 87;
    int shift = -1, speckles = 0;
    for (int x = 0; x < 320; x++) {
      if (row[x] == 247 || row[x] == 248) {
        speckles++;
        ASSERT_EQ(x % 3, 0) << x << "," << y;
        continue;
      }
      ASSERT_GE(row[x], 64);
      ASSERT_LT(row[x], 128);
      // The second modulo keeps the result in 0..63: value 103 at x = 5 gives 5 - 39 = -34, which
      // is a shift of 30. Small shifts the other way come out as 61..63.
      const int s = ((x - (row[x] - 64)) % 64 + 64) % 64;
      if (shift < 0) shift = s;
      ASSERT_EQ(s, shift) << "one shift per row, row " << y;
    }
    if (band) {
      EXPECT_GE(shift, 30) << y;
      EXPECT_LE(shift, 53) << y;
      EXPECT_GT(speckles, 20) << y;
    } else {
      EXPECT_TRUE(shift <= 3 || shift >= 61) << "row " << y << " moved " << shift;
      EXPECT_EQ(speckles, 0) << y;
    }
  }
  EXPECT_EQ(scene12.montage_palette[70 * 3], 52);
  EXPECT_EQ(scene12.montage_palette[70 * 3 + 1], 30);
  EXPECT_EQ(scene12.montage_palette[70 * 3 + 2], 7);

  // Band rows below the screen (elapsed 220: band 240) or above it (elapsed 75: band 5).
  for (uint32_t a : {220u, 75u}) {
    montage_frame(5, a, 40);
    // The band begins 30 rows above its position, so it would cover rows 210..227 or -25..-8. The
    // picture's own values end at 127, and a speckle would exceed that.
    for (int i = 0; i < SCREEN_BYTES; i++) ASSERT_LT(back_buffer[i], 128) << "no band at elapsed " << a;
  }

  // The whole picture jumps by one offset of -2..2 rows, the same for three ticks.
  int previous = 0;
  for (uint32_t a : {300u, 301u, 302u, 303u, 304u, 305u, 306u}) {
    montage_frame(6, a, 40);
    // Row 100 holds 110 when nothing moves. Column 160 is not a multiple of 3, so no speckle can
    // land on the pixel read here.
    int jitter = back_buffer[100 * 320 + 160] - 110;
    ASSERT_GE(jitter, -2);
    ASSERT_LE(jitter, 2);
    for (int y = 0; y < 200; y++) {
      // Rows pulled from beyond the picture repeat its first or last row. Sideways tearing does
      // not show, since each row has one value.
      const int expected = 10 + std::min(199, std::max(0, y + jitter));
      for (int x = 0; x < 320; x++) {
        const uint8_t v = back_buffer[y * 320 + x];
        if (v != 247 && v != 248) {
          ASSERT_EQ(v, expected) << a << ": " << x << "," << y;
        }
      }
    }
    if (a % 3 != 0) {
      EXPECT_EQ(jitter, previous) << "changed within three ticks at " << a;
    }
    previous = jitter;
  }

  // Nothing kept: noise in interface colours, and the rewind's colours left as they were.
  uint8_t kept_colours[PALETTE_BYTES];
  std::memcpy(kept_colours, scene12.montage_palette, PALETTE_BYTES);
  montage_frame(3, 200, 40);
  for (int i = 0; i < SCREEN_BYTES; i++) {
    const uint8_t v = back_buffer[i];
    ASSERT_TRUE(v == 241 || v == 247 || v == 248) << i;
  }
  EXPECT_EQ(std::memcmp(kept_colours, scene12.montage_palette, PALETTE_BYTES), 0);
}

TEST_F(Scene12, WithoutItsDataTheScenePlaysSilentlyToItsEnd) {
  boot_with_data(empty_data_dir());
  start_scene(12);
  run_to(612);
  EXPECT_EQ(at(260, 96), 36) << "the monitor still sweeps";
  run_to(1300);
  EXPECT_GT(count(37), 1000) << "the probe still glows";
  run_through_end();
  // With no sample loaded the scene may still try to load and may stop everything, but any play,
  // fade or free would fail here.
  for (const auto& r : sounds())
    EXPECT_TRUE(r.call == SOUND_CALL_LOAD || r.call == SOUND_CALL_STOP_ALL)
        << "call " << r.call << " at " << r.elapsed << " on a sample never loaded";
  const uint8_t *kept, *colours;
  EXPECT_TRUE(snapshot(11, &kept, &colours));
}
