// The palette at the virtual VGA DAC: which entries set_palette sends, when it waits, the
// deferred upload from the tick hook while the clock is retrace-locked (merging, no stale
// values), set_scene_palette's formulas, and the memory-only ramps and transforms.
//
// To see exactly which entries an upload wrote, the tests first put values into the DAC
// behind the palette's back (through its ports), each differing from current_palette: an
// entry that still holds its planted value was not written.
#include "core/clock.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "tests/gfx/gfx_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb entry_of(const uint8_t* palette, int i) {
  return {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
}

Rgb dac_entry(int i) { return entry_of(vga_dac(), i); }

class PaletteDac : public GfxTest {
 protected:
  PaletteDac() : GfxTest({.machine = true}) {}
  void SetUp() override {
    GfxTest::SetUp();
    caption_level = 0;
  }

  // Puts into the DAC, through its ports, a value differing from current_palette in every
  // byte; returns what was planted.
  static std::vector<uint8_t> plant_behind_the_back() {
    std::vector<uint8_t> planted(PALETTE_BYTES);
    for (int i = 0; i < PALETTE_BYTES; i++) planted[i] = (current_palette[i] + 21) & 63;
    outportb(0x3C8, 0);
    for (int i = 0; i < PALETTE_BYTES; i++) outportb(0x3C9, planted[i]);
    return planted;
  }

  // The entries whose DAC value is no longer the planted one.
  static std::vector<int> written_entries(const std::vector<uint8_t>& planted) {
    std::vector<int> written;
    for (int e = 0; e < PALETTE_ENTRIES; e++)
      if (dac_entry(e) != entry_of(planted.data(), e)) written.push_back(e);
    return written;
  }

  static std::vector<uint8_t> current_copy() {
    return std::vector<uint8_t>(current_palette, current_palette + PALETTE_BYTES);
  }

  static std::vector<int> range(int first, int last) {
    std::vector<int> r;
    for (int e = first; e <= last; e++) r.push_back(e);
    return r;
  }
};

class PaletteLocked : public PaletteDac {
 protected:
  void SetUp() override {
    PaletteDac::SetUp();
    clock_start();
    ASSERT_EQ(clock_is_retrace_locked(), 1) << "the virtual display should allow the lock";
    set_tick_hook(palette_vblank_upload);
  }
  void TearDown() override {
    set_tick_hook(nullptr);
    if (clock_is_retrace_locked()) clock_stop();
    PaletteDac::TearDown();
  }
};

TEST_F(PaletteDac, ReadDacPaletteTakesTheDacsContents) {
  uint8_t expected[PALETTE_BYTES];
  vga_default_palette(expected);
  outportb(0x3C8, 7);
  outportb(0x3C9, 1);
  outportb(0x3C9, 2);
  outportb(0x3C9, 3);
  expected[21] = 1;
  expected[22] = 2;
  expected[23] = 3;
  uint8_t read[PALETTE_BYTES];
  read_dac_palette(read);
  EXPECT_EQ(0, std::memcmp(read, expected, PALETTE_BYTES));
  EXPECT_EQ(0, std::memcmp(palette_current(), expected, PALETTE_BYTES));
}

TEST_F(PaletteDac, UnchangedPaletteWritesNothingAndDoesNotWait) {
  std::vector<uint8_t> planted = plant_behind_the_back();
  std::vector<uint8_t> same = current_copy();
  MachineTime before = machine_now();
  set_palette(same.data());
  EXPECT_EQ(machine_now(), before);  // no port touched, no retrace awaited
  EXPECT_TRUE(written_entries(planted).empty());
}

// Which entries a change of the given bytes sends: the changed range, rounded out to whole
// entries.
TEST_F(PaletteDac, DirectUploadSendsOnlyTheChangedEntries) {
  struct Case {
    std::vector<int> bytes;
    int first, last;
  } cases[] = {
      {{5 * 3 + 1}, 5, 5},  // the green byte of entry 5
      {{0}, 0, 0},         {{767}, 255, 255}, {{30, 38}, 10, 12}, {{2, 765}, 0, 255},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> planted = plant_behind_the_back();
    std::vector<uint8_t> source = current_copy();
    for (int b : c.bytes) source[b] = (source[b] + 1) & 63;
    set_palette(source.data());
    EXPECT_EQ(written_entries(planted), range(c.first, c.last)) << "first byte " << c.bytes[0];
    for (int e = c.first; e <= c.last; e++) EXPECT_EQ(dac_entry(e), entry_of(source.data(), e));
    EXPECT_EQ(0, std::memcmp(current_palette, source.data(), PALETTE_BYTES));
    // Sent right after the retrace began.
    EXPECT_TRUE(inportb(0x3DA) & 0x08);
  }
}

TEST_F(PaletteLocked, ChangeIsDeferredToTheNextTick) {
  std::vector<uint8_t> planted = plant_behind_the_back();
  std::vector<uint8_t> source = current_copy();
  source[5 * 3 + 1] = (source[5 * 3 + 1] + 1) & 63;
  MachineTime before = machine_now();
  uint32_t tick = tick_count;
  set_palette(source.data());
  EXPECT_EQ(machine_now(), before);  // the main line never waits for the retrace
  EXPECT_TRUE(written_entries(planted).empty());
  EXPECT_EQ(0, std::memcmp(current_palette, source.data(), PALETTE_BYTES));
  wait_next_tick(tick);
  EXPECT_EQ(written_entries(planted), range(5, 5));
  EXPECT_EQ(dac_entry(5), entry_of(source.data(), 5));
}

TEST_F(PaletteLocked, TwoCallsInOneTickMergeIntoOneUploadOfTheSecondsValues) {
  std::vector<uint8_t> planted = plant_behind_the_back();
  std::vector<uint8_t> first = current_copy();
  first[0] = (first[0] + 1) & 63;
  std::vector<uint8_t> second = first;
  second[767] = (second[767] + 1) & 63;
  uint32_t tick = tick_count;
  set_palette(first.data());
  set_palette(second.data());
  EXPECT_EQ(tick_count, tick);
  EXPECT_TRUE(written_entries(planted).empty());
  wait_next_tick(tick);
  // Every entry 0..255 was sent, the untouched middle included: one upload of the union.
  EXPECT_EQ(written_entries(planted), range(0, 255));
  EXPECT_EQ(0, std::memcmp(vga_dac(), second.data(), PALETTE_BYTES));
}

TEST_F(PaletteLocked, NothingPendingAfterTheUpload) {
  std::vector<uint8_t> source = current_copy();
  source[100] = (source[100] + 1) & 63;
  set_palette(source.data());
  wait_next_tick(tick_count);
  std::vector<uint8_t> planted = plant_behind_the_back();
  wait_next_tick(tick_count);
  wait_next_tick(tick_count);
  EXPECT_TRUE(written_entries(planted).empty());
}

// A range left pending when the hook is removed goes out with the next direct upload rather
// than later with its stale values.
TEST_F(PaletteLocked, PendingRangeIsNotSentStaleAfterTheHookComesBack) {
  std::vector<uint8_t> a = current_copy();
  a[5 * 3] = (a[5 * 3] + 1) & 63;
  set_palette(a.data());  // pending: entry 5 = a
  set_tick_hook(nullptr);
  std::vector<uint8_t> b = a;
  b[5 * 3] = (b[5 * 3] + 1) & 63;
  b[200 * 3] = (b[200 * 3] + 1) & 63;
  set_palette(b.data());  // direct
  EXPECT_EQ(0, std::memcmp(vga_dac(), b.data(), PALETTE_BYTES));
  set_tick_hook(palette_vblank_upload);
  wait_next_tick(tick_count);
  wait_next_tick(tick_count);
  EXPECT_EQ(dac_entry(5), entry_of(b.data(), 5));
  EXPECT_EQ(0, std::memcmp(vga_dac(), current_palette, PALETTE_BYTES));
}

TEST_F(PaletteLocked, SetPaletteEntryIsNotUndoneByAPendingUpload) {
  std::vector<uint8_t> a = current_copy();
  a[4 * 3] = (a[4 * 3] + 1) & 63;
  a[6 * 3] = (a[6 * 3] + 1) & 63;
  set_palette(a.data());  // pending: entries 4..6
  set_palette_entry(5, 11, 22, 33);
  EXPECT_EQ(dac_entry(5), (Rgb{11, 22, 33}));  // at once
  wait_next_tick(tick_count);
  EXPECT_EQ(dac_entry(5), (Rgb{11, 22, 33}));
  EXPECT_EQ(dac_entry(4), entry_of(a.data(), 4));
  EXPECT_EQ(entry_of(current_palette, 5), (Rgb{11, 22, 33}));
}

// ---- set_scene_palette ----

class ScenePalette : public PaletteDac {
 protected:
  void SetUp() override {
    PaletteDac::SetUp();
    for (int i = 0; i < PALETTE_BYTES; i++) scene[i] = uint8_t((i * 7) % 64);
    for (int i = PALETTE_UI_FIRST * 3; i < PALETTE_BYTES; i++) scene[i] = 63;  // ignored
  }
  Palette scene;
};

TEST_F(ScenePalette, FadeZeroIsAllBlack) {
  caption_level = 256;
  set_scene_palette(scene, 256, 0);
  for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(current_palette[i], 0) << i;
  EXPECT_EQ(0, std::memcmp(vga_dac(), current_palette, PALETTE_BYTES));
}

TEST_F(ScenePalette, FullLevelAndFadeKeepTheScenesColoursAndTheTable) {
  caption_level = 256;
  set_scene_palette(scene, 256, 256);
  EXPECT_EQ(0, std::memcmp(current_palette, scene, PALETTE_SCENE_ENTRIES * 3));
  EXPECT_EQ(0, std::memcmp(current_palette + PALETTE_UI_FIRST * 3, palette_interface_colours,
                           PALETTE_UI_COUNT * 3));
  EXPECT_EQ(entry_of(current_palette, 240), (Rgb{60, 58, 52}));
  EXPECT_EQ(entry_of(current_palette, 242), (Rgb{24, 63, 34}));
  EXPECT_EQ(entry_of(current_palette, 248), (Rgb{30, 31, 35}));
  EXPECT_EQ(entry_of(current_palette, 255), (Rgb{0, 0, 0}));
  EXPECT_EQ(0, std::memcmp(vga_dac(), current_palette, PALETTE_BYTES));

  caption_level = 0;  // only entry 240 follows the caption level
  set_scene_palette(scene, 256, 256);
  EXPECT_EQ(entry_of(current_palette, 240), (Rgb{0, 0, 0}));
  EXPECT_EQ(entry_of(current_palette, 247), (Rgb{63, 63, 63}));
}

TEST_F(ScenePalette, Formulas) {
  struct Case {
    int level, fade, caption;
    Rgb scene63;  // a scene entry of (63, 63, 63)
    Rgb e240, e247;
  } cases[] = {
      // (63 * level * fade) >> 16; 240: (table * ((caption * fade) >> 8)) >> 8; others (t * fade) >> 8
      {128, 200, 256, {24, 24, 24}, {46, 45, 40}, {49, 49, 49}},
      {256, 128, 128, {31, 31, 31}, {15, 14, 13}, {31, 31, 31}},
      {64, 256, 256, {15, 15, 15}, {60, 58, 52}, {63, 63, 63}},
      // One shift of the full product for the scene, two steps for 240: (63*50000)>>16 = 48,
      // not ((63*200)>>8)*250>>8 = 47; k0 = 187, so 240 = (43, 42, 37), not (43, 42, 38).
      {200, 250, 192, {48, 48, 48}, {43, 42, 37}, {61, 61, 61}},
      {1000, 1000, 256, {63, 63, 63}, {60, 58, 52}, {63, 63, 63}},  // clamped to 256
      {-5, 256, 256, {0, 0, 0}, {60, 58, 52}, {63, 63, 63}},        // level 0: scene black only
      {256, -1, 256, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    scene[0] = scene[1] = scene[2] = 63;
    caption_level = c.caption;
    set_scene_palette(scene, c.level, c.fade);
    EXPECT_EQ(entry_of(current_palette, 0), c.scene63) << c.level << " " << c.fade;
    EXPECT_EQ(entry_of(current_palette, 240), c.e240) << c.level << " " << c.fade;
    EXPECT_EQ(entry_of(current_palette, 247), c.e247) << c.level << " " << c.fade;
  }
}

// ---- Memory-only builders, and the transforms that show their result ----

TEST(PaletteRamps, FixedRamps) {
  Palette p;
  make_grey_ramp(p);
  EXPECT_EQ(entry_of(p, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(entry_of(p, 7), (Rgb{1, 1, 1}));
  EXPECT_EQ(entry_of(p, 255), (Rgb{63, 63, 63}));
  make_red_white_ramp(p);
  EXPECT_EQ(entry_of(p, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(entry_of(p, 1), (Rgb{63, 0, 0}));
  EXPECT_EQ(entry_of(p, 128), (Rgb{63, 31, 31}));
  EXPECT_EQ(entry_of(p, 255), (Rgb{63, 63, 63}));
  make_blue_white_ramp(p);
  EXPECT_EQ(entry_of(p, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(entry_of(p, 5), (Rgb{1, 1, 63}));
  EXPECT_EQ(entry_of(p, 255), (Rgb{63, 63, 63}));
  make_green_white_ramp(p);
  EXPECT_EQ(entry_of(p, 254), (Rgb{62, 63, 62}));
}

TEST(PaletteRamps, HueWheel) {
  Palette p;
  make_hue_ramp(p);
  EXPECT_EQ(entry_of(p, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(entry_of(p, 1), (Rgb{63, 0, 0}));    // red
  EXPECT_EQ(entry_of(p, 43), (Rgb{63, 62, 0}));  // just short of yellow
  EXPECT_EQ(entry_of(p, 86), (Rgb{0, 63, 0}));   // green
  EXPECT_EQ(entry_of(p, 171), (Rgb{0, 0, 63}));  // blue
  EXPECT_EQ(entry_of(p, 255), (Rgb{63, 0, 1}));  // just short of red again
  for (int e = 1; e < 256; e++) {                // full saturation and value: one channel 63, one near 0
    Rgb c = entry_of(p, e);
    int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    EXPECT_EQ(hi, 63) << e;
    EXPECT_EQ(lo, 0) << e;
  }
}

TEST(PaletteRamps, Gradient) {
  Palette p = {};
  palette_gradient(p, 16, 8, 0, 0, 0, 63, 7, 14);
  for (int i = 0; i < 8; i++) EXPECT_EQ(entry_of(p, 16 + i), (Rgb{9 * i, i, 2 * i})) << i;
  // Falling values truncate toward zero: 10, 10 - 10/3, 10 - 20/3, 0.
  palette_gradient(p, 30, 4, 10, 0, 0, 0, 0, 0);
  EXPECT_EQ(entry_of(p, 30).r, 10);
  EXPECT_EQ(entry_of(p, 31).r, 7);
  EXPECT_EQ(entry_of(p, 32).r, 4);
  EXPECT_EQ(entry_of(p, 33).r, 0);
  palette_gradient(p, 40, 1, 5, 6, 7, 50, 50, 50);  // one entry: the start colour
  EXPECT_EQ(entry_of(p, 40), (Rgb{5, 6, 7}));
  EXPECT_EQ(entry_of(p, 41), (Rgb{0, 0, 0}));
}

TEST(PaletteRamps, GradientAndTableStayInsideThePalette) {
  uint8_t guarded[PALETTE_BYTES + 6];
  std::memset(guarded, 0xEE, sizeof guarded);
  uint8_t* p = guarded + 3;
  palette_gradient(p, 250, 10, 1, 1, 1, 2, 2, 2);
  palette_gradient(p, -3, 5, 1, 1, 1, 2, 2, 2);
  uint8_t table[PALETTE_BYTES] = {};
  palette_from_table(p, 254, 5, table, 0, 1);
  palette_from_table(p, -2, 3, table, 0, -100);
  for (int i : {0, 1, 2, PALETTE_BYTES + 3, PALETTE_BYTES + 4, PALETTE_BYTES + 5})
    EXPECT_EQ(guarded[i], 0xEE) << i;
}

TEST(PaletteRamps, FromTableRepeatsTheLastEntry) {
  Palette table;
  for (int e = 0; e < 256; e++) {
    table[e * 3] = uint8_t(e & 63);
    table[e * 3 + 1] = uint8_t(e >> 2);
    table[e * 3 + 2] = uint8_t(63 - (e & 63));
  }
  Palette p = {};
  palette_from_table(p, 16, 10, table, 200, 10);
  for (int i = 0; i < 6; i++) EXPECT_EQ(entry_of(p, 16 + i), entry_of(table, 200 + 10 * i)) << i;
  for (int i = 6; i < 10; i++) EXPECT_EQ(entry_of(p, 16 + i), entry_of(table, 255)) << i;
}

TEST(PaletteRamps, BlendTruncates) {
  Palette from = {}, to = {}, out;
  from[0] = 10;
  to[0] = 21;
  from[1] = 21;
  to[1] = 10;
  to[2] = 63;
  blend_palettes(out, from, to, 0.5f);
  EXPECT_EQ(out[0], 15);  // 15.5
  EXPECT_EQ(out[1], 15);  // 15.5
  EXPECT_EQ(out[2], 31);  // 31.5
  blend_palettes(out, from, to, 0.0f);
  EXPECT_EQ(0, std::memcmp(out, from, PALETTE_BYTES));
  blend_palettes(out, from, to, 1.0f);
  EXPECT_EQ(0, std::memcmp(out, to, PALETTE_BYTES));
  blend_palettes(out, out, from, 0.0f);  // in place
  EXPECT_EQ(0, std::memcmp(out, to, PALETTE_BYTES));
  blend_palettes(out, from, to, 3.0f);  // overshoot stays a DAC value
  EXPECT_EQ(out[2], 63);
  EXPECT_EQ(out[1], 0);
}

TEST_F(PaletteDac, RotateUpAndDown) {
  Palette p = {};
  for (int e = 0; e < 256; e++) p[e * 3] = uint8_t(e & 63);
  rotate_palette_up(p, 1, 3);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[3], 2);
  EXPECT_EQ(p[6], 3);
  EXPECT_EQ(p[9], 1);
  EXPECT_EQ(p[12], 4);
  EXPECT_EQ(0, std::memcmp(current_palette, p, PALETTE_BYTES));  // applied
  EXPECT_EQ(0, std::memcmp(vga_dac(), p, PALETTE_BYTES));
  rotate_palette_down(p, 1, 3);
  for (int e = 0; e < 256; e++) EXPECT_EQ(p[e * 3], e & 63) << e;
  EXPECT_EQ(0, std::memcmp(current_palette, p, PALETTE_BYTES));
  // A working palette turns in memory only: what the screen shows stays as it was.
  Palette shown;
  std::memcpy(shown, current_palette, PALETTE_BYTES);
  palette_turn_up(p, 1, 3);
  EXPECT_EQ(p[3], 2);
  EXPECT_EQ(p[9], 1);
  EXPECT_EQ(0, std::memcmp(current_palette, shown, PALETTE_BYTES));
  EXPECT_EQ(0, std::memcmp(vga_dac(), shown, PALETTE_BYTES));
}

TEST_F(PaletteDac, ScaleShowsACopy) {
  Palette p;
  for (int i = 0; i < PALETTE_BYTES; i++) p[i] = uint8_t(i % 64);
  Palette original;
  copy_palette(original, p);
  scale_palette(p, 0.5f);
  EXPECT_EQ(0, std::memcmp(p, original, PALETTE_BYTES));
  for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(current_palette[i], (i % 64) / 2) << i;
  EXPECT_EQ(0, std::memcmp(vga_dac(), current_palette, PALETTE_BYTES));
}

}  // namespace
