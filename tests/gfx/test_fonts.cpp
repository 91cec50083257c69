// The built-in glyph fonts and the file font: the glyph rows the fonts are known by, the empty
// glyphs and the missing-character box, slots and redefinition, the ROM fallback, centring,
// clipping at the screen edge, and the file font's drawing, loading and recolouring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/present.h"
#include "gfx/font.h"
#include "gfx/font_glyphs.h"
#include "platform/pc.h"
#include "tests/gfx/gfx_fixture.h"
#include "support/temp_files.h"

namespace {

constexpr uint8_t BG = 3;
constexpr uint8_t INK = 77;

class Fonts : public GfxTest {
 protected:
  Fonts() : GfxTest({.background = BG, .fonts = true}) {}
};

// The glyph of a code as 16-bit rows (8-pixel rows in the high byte's place are kept as bytes).
std::vector<unsigned> glyph_rows(const Font* font, int code) {
  std::vector<unsigned> rows;
  int slot = font->map[code];
  const uint8_t* g = font->data + slot * font->glyph_bytes;
  if (font->kind == FONT_KIND_16X16) {
    for (int r = 0; r < 16; r++) rows.push_back(unsigned(g[2 * r]) << 8 | g[2 * r + 1]);
  } else {
    for (int r = 0; r < font->glyph_bytes; r++) rows.push_back(g[r]);
  }
  return rows;
}

std::vector<unsigned> parse_hex(const char* text) {
  std::vector<unsigned> rows;
  for (const char* p = text; *p;) {
    char* end;
    rows.push_back(unsigned(std::strtoul(p, &end, 16)));
    p = end;
    while (*p == ' ') p++;
  }
  return rows;
}

Font title_font() {
  Font font;
  font_init(&font, FONT_KIND_16X16);
  font_load_title(&font);
  return font;
}

struct TellingRow {
  const char* set;
  int code;
  const char* rows;
};

const TellingRow TELLING[] = {
    {"small", 1, "7E 81 A5 81 BD 99 81 7E"},
    {"small", 48, "38 6C C6 D6 C6 6C 38 00"},
    {"small", 65, "38 6C C6 FE C6 C6 C6 00"},
    {"small", 130, "0C 18 7C C6 FE C0 7C 00"},
    {"medium", 65, "00 00 10 38 6C C6 C6 FE C6 C6 C6 C6 00 00 00 00"},
    {"medium", 130, "00 0C 18 30 00 7C C6 FE C0 C0 C6 7C 00 00 00 00"},
    {"large", 1, "0000 0000 3FFC 6006 C003 CC33 C003 C003 CFF3 C3C3 C003 6006 3FFC 0000 0000 0000"},
    {"large", 65, "0000 0000 03C0 07E0 0FF0 1E78 3C3C 3C3C 3FFC 3C3C 3C3C 3C3C 3C3C 0000 0000 0000"},
    {"title", 1, "0000 03E0 0220 0220 0220 0220 0220 0220 0220 0220 0220 03E0 0000 0000 0000 0000"},
    {"title", 65, "0000 0000 0E00 1F00 1980 19F0 1FF0 3CC0 1860 1860 3870 3870 3060 0000 0000 0000"},
    {"title", 233, "0000 0000 0180 0300 0000 0380 06C0 0CC0 0F80 0C60 06E0 03C0 0000 0000 0000 0000"},
};

TEST_F(Fonts, TellingRowsAreInstalledExactly) {
  Font title = title_font();
  for (const TellingRow& t : TELLING) {
    std::string set = t.set;
    const Font* font = set == "small"    ? text_style_small.font
                       : set == "medium" ? text_style_medium.font
                       : set == "large"  ? text_style_large.font
                                         : &title;
    EXPECT_EQ(glyph_rows(font, t.code), parse_hex(t.rows)) << t.set << " code " << t.code;
  }
  std::free(title.data);
}

TEST_F(Fonts, EveryCodeHasItsOwnSlotInOrder) {
  Font title = title_font();
  const Font* fonts[] = {text_style_small.font, text_style_medium.font, text_style_large.font, &title};
  for (const Font* font : fonts) {
    EXPECT_EQ(font->count, 256);
    for (int code = 0; code < 256; code++) ASSERT_EQ(font->map[code], code);
  }
  EXPECT_EQ(text_style_small.font->glyph_bytes, 8);
  EXPECT_EQ(text_style_medium.font->glyph_bytes, 16);
  EXPECT_EQ(text_style_large.font->glyph_bytes, 32);
  std::free(title.data);
}

// Empty exactly where the sets say so; every other code of the code page 437 sets has a shape,
// and the printable ASCII shapes are all different from one another.
TEST_F(Fonts, EmptyGlyphsAndDistinctShapes) {
  for (const Font* font : {text_style_small.font, text_style_medium.font, text_style_large.font}) {
    std::set<std::vector<unsigned>> seen;
    for (int code = 0; code < 256; code++) {
      std::vector<unsigned> rows = glyph_rows(font, code);
      bool empty = true;
      for (unsigned r : rows) empty = empty && r == 0;
      bool should_be_empty = code == 0 || code == 32 || code == 255;
      EXPECT_EQ(empty, should_be_empty) << "kind " << int(font->kind) << " code " << code;
      if (code > 32 && code < 127) {
        EXPECT_TRUE(seen.insert(rows).second) << "kind " << int(font->kind) << " code " << code;
      }
    }
  }
}

TEST_F(Fonts, TitleSetBoxBlanksAndColumns) {
  Font title = title_font();
  std::vector<unsigned> box = glyph_rows(&title, 1);
  for (int code = 0; code < 256; code++) {
    std::vector<unsigned> rows = glyph_rows(&title, code);
    bool unassigned = code < 32 || (code >= 127 && code < 160) || code == 173;
    bool blank = true;
    for (unsigned r : rows) {
      blank = blank && r == 0;
      EXPECT_EQ(r & 0x8003u, 0u) << "code " << code << " outside columns 1..13";
    }
    if (unassigned) {
      EXPECT_EQ(rows, box) << "code " << code;
    } else if (code == 32 || code == 160) {
      EXPECT_TRUE(blank) << "code " << code;
    } else {
      EXPECT_TRUE(!blank && rows != box) << "code " << code << " has no letter of its own";
    }
  }
  std::free(title.data);
}

// Capitals stand on the rows the sets are drawn to: medium 2..11, large 2..12.
TEST_F(Fonts, CapitalsStandOnTheirRows) {
  struct Case {
    const Font* font;
    int top, bottom;
  } cases[] = {{text_style_medium.font, 2, 11}, {text_style_large.font, 2, 12}};
  for (const Case& c : cases)
    for (int code = 'A'; code <= 'Z'; code++) {
      if (code == 'Q') continue;  // its tail hangs below
      std::vector<unsigned> rows = glyph_rows(c.font, code);
      int first = -1, last = -1;
      for (int r = 0; r < 16; r++)
        if (rows[r]) {
          if (first < 0) first = r;
          last = r;
        }
      EXPECT_EQ(first, c.top) << char(code);
      EXPECT_EQ(last, c.bottom) << char(code);
    }
}

// The 8x16 set's descenders all reach down to row 14.
TEST_F(Fonts, MediumDescendersReachRow14) {
  for (char c : std::string("gjpqy")) {
    std::vector<unsigned> rows = glyph_rows(text_style_medium.font, uint8_t(c));
    EXPECT_NE(rows[14], 0u) << c;
    EXPECT_EQ(rows[15], 0u) << c;
  }
}

// The bold set is drawn for its size: no glyph is a smaller set's pixels doubled, apart from
// the line-drawing and block shapes (B0..DF) and full-width bars, which double into themselves.
TEST_F(Fonts, LargeGlyphsAreNotDoubledSmallerOnes) {
  auto widen = [](unsigned byte) {
    unsigned w = 0;
    for (int b = 0; b < 8; b++)
      if (byte & (0x80u >> b)) w |= 0xC000u >> (2 * b);
    return w;
  };
  for (int code = 1; code < 255; code++) {
    if (code >= 0xB0 && code <= 0xDF) continue;
    std::vector<unsigned> large = glyph_rows(text_style_large.font, code);
    bool bars_only = true;
    for (unsigned r : large) bars_only = bars_only && (r == 0 || r == 0xFFFF);
    if (bars_only) continue;
    std::vector<unsigned> medium = glyph_rows(text_style_medium.font, code);
    std::vector<unsigned> small = glyph_rows(text_style_small.font, code);
    std::vector<unsigned> wide_medium, double_small;
    for (int r = 0; r < 16; r++) {
      wide_medium.push_back(widen(medium[size_t(r)]));
      double_small.push_back(widen(small[size_t(r / 2)]));
    }
    EXPECT_NE(large, wide_medium) << "code " << code;
    EXPECT_NE(large, double_small) << "code " << code;
  }
}

// The ink of a glyph cut to its bounding box, as rows of '#' and '.', optionally flipped.
std::vector<std::string> ink(const Font* font, int code, bool flip_x, bool flip_y) {
  std::vector<unsigned> rows = glyph_rows(font, code);
  int width = font->kind == FONT_KIND_16X16 ? 16 : 8;
  int x0 = width, x1 = -1, y0 = int(rows.size()), y1 = -1;
  for (int y = 0; y < int(rows.size()); y++)
    for (int x = 0; x < width; x++)
      if (rows[size_t(y)] & (1u << (width - 1 - x))) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  std::vector<std::string> box;
  for (int y = y0; y <= y1; y++) {
    std::string line;
    for (int x = x0; x <= x1; x++) {
      int sx = flip_x ? x0 + x1 - x : x, sy = flip_y ? y0 + y1 - y : y;
      line += (rows[size_t(sy)] & (1u << (width - 1 - sx))) ? '#' : '.';
    }
    box.push_back(line);
  }
  return box;
}

// Arrows and pointers come in mirrored pairs and are symmetric across their own axis.
TEST_F(Fonts, ArrowsAndPointersAreMirrorImages) {
  struct Pair {
    int a, b;
    bool flip_x, flip_y;
  } pairs[] = {
      {0x10, 0x11, true, false}, {0x1A, 0x1B, true, false}, {0x18, 0x19, false, true},
      {0x1E, 0x1F, false, true}, {0x10, 0x10, false, true}, {0x1A, 0x1A, false, true},
      {0x1E, 0x1E, true, false}, {0x1D, 0x1D, true, true},  {0x12, 0x12, false, true},
  };
  for (const Font* font : {text_style_small.font, text_style_medium.font, text_style_large.font})
    for (const Pair& p : pairs)
      EXPECT_EQ(ink(font, p.a, p.flip_x, p.flip_y), ink(font, p.b, false, false))
          << "kind " << int(font->kind) << " codes " << p.a << "/" << p.b;
}

// A capital's ring sits closed above it.
TEST_F(Fonts, RingAboveCapitalAIsClosed) {
  for (const Font* font : {text_style_small.font, text_style_medium.font, text_style_large.font}) {
    std::vector<std::string> ring = ink(font, 0x8F, false, false);
    std::vector<std::string> top(ring.begin(), ring.begin() + 3);
    EXPECT_EQ(top[0], top[2]) << "kind " << int(font->kind);
  }
}

// The virtual PC's ROM shapes are the small set's first 128 codes.
TEST_F(Fonts, SmallSetHoldsTheRomShapes) {
  Font* small = text_style_small.font;
  EXPECT_EQ(std::memcmp(small->data, font_small_glyphs, 256 * 8), 0);
}

TEST_F(Fonts, RomStyleDrawsTheRomQuestionMarkForHighCodes) {
  // A shape of our own in the ROM's '?' slot, so the test sees the ROM and not a font.
  const uint8_t mark[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  uint8_t* rom = phys_mem(PHYS_ROM_FONT_8X8);
  uint8_t saved[8];
  std::memcpy(saved, rom + '?' * 8, 8);
  std::memcpy(rom + '?' * 8, mark, 8);
  set_rom_font();
  draw_char(100, 50, 200, INK, text_style_rom);
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++)
      EXPECT_EQ(at(100 + c, 50 + r), (mark[r] & (0x80 >> c)) ? INK : BG) << r << "," << c;
  EXPECT_EQ(count(INK), 16);
  std::memcpy(rom + '?' * 8, saved, 8);
}

TEST_F(Fonts, CentredTextIsClampedToTheLeftEdge) {
  struct Case {
    int length, x;
  } cases[] = {{41, 0}, {40, 0}, {39, 4}, {1, 156}};
  for (const Case& c : cases) {
    std::memset(back_buffer, BG, SCREEN_BYTES);
    std::string text(size_t(c.length), char(219));  // full blocks show where each cell starts
    draw_text_centered(10, text.c_str(), INK, text_style_small);
    int first = -1;
    for (int x = 0; x < SCREEN_WIDTH && first < 0; x++)
      if (at(x, 10) == INK) first = x;
    EXPECT_EQ(first, c.x) << c.length << " characters";
  }
}

TEST_F(Fonts, GlyphAtTheRightEdgeShowsItsFirstFourColumns) {
  draw_char(316, 20, 219, INK, text_style_small);
  for (int r = 0; r < 8; r++) {
    for (int x = 316; x < 320; x++) EXPECT_EQ(at(x, 20 + r), INK);
    for (int x = 0; x < 4; x++) EXPECT_EQ(at(x, 21 + r), BG) << "wrapped into the next row";
  }
  EXPECT_EQ(count(INK), 32);
  // The same holds for the 16x16 drawer, partly above the top edge.
  std::memset(back_buffer, BG, SCREEN_BYTES);
  draw_char(-8, -10, 219, INK, text_style_large);
  EXPECT_EQ(count(INK), 8 * 6);
}

TEST_F(Fonts, SlotsRedefinitionAndFullFont) {
  Font font;
  font_init(&font, FONT_KIND_8X8);
  const uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  font_set_glyph8(&font, 'x', a);
  font_set_glyph8(&font, 'y', a);
  font_set_glyph8(&font, 'x', b);  // overwritten in place
  EXPECT_EQ(font.count, 2);
  EXPECT_EQ(font.map['x'], 0);
  EXPECT_EQ(font.map['y'], 1);
  EXPECT_EQ(std::memcmp(font.data, b, 8), 0);
  font.count = font.capacity;  // as if full
  font_set_glyph8(&font, 'z', a);
  EXPECT_EQ(font.map['z'], -1);
  TextStyle style = {1, &font, 8};
  draw_char(0, 0, 'z', INK, style);
  EXPECT_EQ(count(INK), 0);
  std::free(font.data);
}

// Rows of a larger glyph put into a smaller font stay inside the slot (and the store).
TEST_F(Fonts, WideRowsStayInsideTheirSlot) {
  Font font;
  font_init(&font, FONT_KIND_8X8);
  uint8_t tall[16];
  uint16_t wide[16];
  for (int r = 0; r < 16; r++) {
    tall[r] = uint8_t(0x80 | r);
    wide[r] = 0xFFFF;
  }
  font_set_glyph16(&font, 'a', tall);
  font_set_glyph16w(&font, 'b', wide);
  EXPECT_EQ(std::memcmp(font.data, tall, 8), 0);
  for (int i = 8; i < 16; i++) EXPECT_EQ(font.data[i], 0xFF);  // 'b' is slot 1, untouched by 'a'
  for (int i = 16; i < 256 * 8; i++) ASSERT_EQ(font.data[i], 0) << i;
  std::free(font.data);
}

TEST_F(Fonts, FreedStyleFontDrawsNothingUntilLoadedAgain) {
  font_free(text_style_medium.font);
  EXPECT_EQ(text_style_medium.font, nullptr);
  draw_text(0, 0, "ABC", INK, text_style_medium);
  EXPECT_EQ(count(INK), 0);
  Font* none = nullptr;
  font_free(none);  // harmless
  font_load_medium();
  draw_text(0, 0, "ABC", INK, text_style_medium);
  EXPECT_GT(count(INK), 0);
}

// ---- file font ----

// A 320 x 192 sheet of 32 x 32 cells: cell i is filled with value i + 1 inside a transparent
// (127) frame one pixel wide.
std::vector<uint8_t> make_sheet() {
  std::vector<uint8_t> pixels(320 * 192);
  for (int y = 0; y < 192; y++)
    for (int x = 0; x < 320; x++) {
      int i = (y / 32) * 10 + x / 32;
      bool frame = x % 32 == 0 || y % 32 == 0;
      pixels[y * 320 + x] = frame ? 127 : uint8_t(i + 1);
    }
  return pixels;
}

BitmapFont sheet_font(const char* path) {
  return BitmapFont{path, 320, 192, 32, 32, 10, 32, 91, 127, nullptr};
}

TEST_F(Fonts, BitmapTextSkipsCodesPastTheLastButAdvances) {
  std::string path = test_temp_path("font_sheet.raw");
  ASSERT_TRUE(write_bytes(path, make_sheet()));
  BitmapFont font = sheet_font(path.c_str());
  ASSERT_EQ(bitmapfont_load(&font), 1);
  EXPECT_EQ(bitmapfont_load(&font), 1);  // already loaded
  draw_bitmap_text(&font, "AaB", 0, 0, -1);
  uint8_t value_a = uint8_t('A' - 32 + 1), value_b = uint8_t('B' - 32 + 1);
  EXPECT_EQ(at(0, 0), BG);  // the transparent frame
  EXPECT_EQ(at(1, 1), value_a);
  EXPECT_EQ(at(31, 31), value_a);
  for (int x = 32; x < 64; x++) EXPECT_EQ(at(x, 10), BG) << "'a' drew at " << x;
  EXPECT_EQ(at(65, 1), value_b);
  // Tinted, and clipped at the bottom right corner of the screen.
  std::memset(back_buffer, BG, SCREEN_BYTES);
  draw_bitmap_text_tinted(&font, "AB", 300, 190, INK);
  EXPECT_EQ(count(INK), 19 * 9);  // columns 301..319, rows 191..199 of 'A'
  bitmapfont_free(&font);
  EXPECT_EQ(bitmapfont_is_loaded(&font), 0);
  draw_bitmap_text(&font, "A", 0, 0, INK);  // not loaded: nothing
  std::remove(path.c_str());
}

TEST_F(Fonts, BitmapFontLoadFailuresLeaveItUnloaded) {
  std::string missing_path = test_temp_path("no_such_font.raw");
  BitmapFont missing = sheet_font(missing_path.c_str());
  EXPECT_EQ(bitmapfont_load(&missing), 0);
  EXPECT_EQ(missing.pixels, nullptr);
  std::string path = test_temp_path("short_sheet.raw");
  std::vector<uint8_t> sheet = make_sheet();
  sheet.pop_back();
  ASSERT_TRUE(write_bytes(path, sheet));
  BitmapFont font = sheet_font(path.c_str());
  EXPECT_EQ(bitmapfont_load(&font), 0);
  EXPECT_EQ(bitmapfont_is_loaded(&font), 0);
  std::remove(path.c_str());
}

TEST_F(Fonts, RecolorSpreadsShadesOverTheRamp) {
  uint8_t pixels[6] = {200, 100, 127, 0, 50, 199};
  BitmapFont font = {"", 6, 1, 1, 1, 6, 0, 5, 127, pixels};
  bitmapfont_recolor(&font, 16, 32);
  const uint8_t expected[6] = {47, 31, 127, 16, 23, 46};
  for (int i = 0; i < 6; i++) EXPECT_EQ(pixels[i], expected[i]) << i;
}

TEST_F(Fonts, CellOfACode) {
  BitmapFont font = sheet_font("");
  int x = -1, y = -1;
  EXPECT_EQ(bitmapfont_cell(&font, 32 + 13, &x, &y), 1);
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 32);
  EXPECT_EQ(bitmapfont_cell(&font, 92, &x, &y), 0);
  EXPECT_EQ(bitmapfont_cell(&font, 31, &x, &y), 0);
}

}  // namespace
