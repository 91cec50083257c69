// UTF-8 conversion to the fonts' code page 437 (the accent table, ligature, quotation marks,
// dashes, ellipsis, malformed and four-byte input, the capacity bound) and word wrapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/present.h"
#include "gfx/caption.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

std::string convert(const std::string& source, int upper = 0, int capacity = 64, int length = -1) {
  std::vector<char> out(size_t(capacity) + 16, '#');
  utf8_to_display(out.data(), source.c_str(), length, capacity, upper);
  return std::string(out.data());
}

TEST(Utf8ToDisplay, AccentTable) {
  struct Case {
    uint8_t second;
    uint8_t display;
    char upper;
  } table[] = {
      {0xA0, 133, 'A'}, {0xA2, 131, 'A'}, {0xA4, 132, 'A'}, {0xA7, 135, 'C'}, {0xA8, 138, 'E'},
      {0xA9, 130, 'E'}, {0xAA, 136, 'E'}, {0xAB, 137, 'E'}, {0xAE, 140, 'I'}, {0xAF, 139, 'I'},
      {0xB4, 147, 'O'}, {0xB6, 148, 'O'}, {0xB9, 151, 'U'}, {0xBB, 150, 'U'}, {0xBC, 129, 'U'},
      {0x80, 183, 'A'}, {0x82, 182, 'A'}, {0x87, 128, 'C'}, {0x88, 212, 'E'}, {0x89, 144, 'E'},
      {0x8A, 210, 'E'}, {0x8E, 215, 'I'}, {0x94, 226, 'O'}, {0x99, 235, 'U'}, {0x9B, 234, 'U'},
  };
  for (const Case& c : table) {
    std::string s = {'x', char(0xC3), char(c.second), 'y'};
    EXPECT_EQ(convert(s), std::string({'x', char(c.display), 'y'})) << std::hex << int(c.second);
    EXPECT_EQ(convert(s, 1), std::string({'X', c.upper, 'Y'})) << std::hex << int(c.second);
  }
  // A letter outside the table (ñ) is one '?', its second byte consumed.
  EXPECT_EQ(convert("a\xC3\xB1"
                    "b"),
            "a?b");
}

TEST(Utf8ToDisplay, PunctuationAndLigature) {
  struct Case {
    const char* source;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"c\xC5\x93ur", "coeur", "COEUR"},
      {"l\xE2\x80\x99"
       "eau",
       "l'eau", "L'EAU"},
      {"\xE2\x80\x98x", "'x", "'X"},
      {"fin\xE2\x80\xA6", "fin...", "FIN..."},
      {"\xC2\xAB oui \xC2\xBB", "\xAE oui \xAF", "\" OUI \""},
      {"a\xC2\xA0"
       "b",
       "a b", "A B"},
      {"a\xE2\x80\x94"
       "b",
       "a-b", "A-B"},
      {"a\xE2\x80\x93"
       "b",
       "a-b", "A-B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.source), c.lower) << c.source;
    EXPECT_EQ(convert(c.source, 1), c.upper) << c.source;
  }
}

TEST(Utf8ToDisplay, MalformedAndFourByteInputBecomeOneQuestionMark) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"a\xF0\x9F\x98\x80"
       "b",
       "a?b"},  // an emoji
      {"a\x80\x80"
       "b",
       "a?b"},              // stray continuation bytes: one mark for the run
      {"a\xC3", "a?"},      // cut short by the end
      {"a\xE2\x80", "a?"},  // ditto, three-byte sequence
      {"a\xE2\x82\xAC"
       "b",
       "a?b"},  // the euro sign: not in the table
      {"a\xC5\xA0"
       "b",
       "a?b"},  // another two-byte letter
      {"\xFF"
       "b",
       "?b"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.source), c.expected);
}

TEST(Utf8ToDisplay, SourceLengthAndCapacity) {
  EXPECT_EQ(convert("abcdef", 0, 64, 3), "abc");
  // A length that cuts a sequence short: the lead byte alone is malformed.
  EXPECT_EQ(convert("ab\xC3\xA9", 0, 64, 3), "ab?");
  // Never more than capacity - 1 bytes, however the expansions fall.
  const char* sources[] = {"abcdefghijklmnop", "\xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6",
                           "a\xC5\x93\xC5\x93\xC5\x93\xC5\x93\xC5\x93", "\xC3\xA9\xC3\xA9\xC3\xA9"};
  for (const char* source : sources)
    for (int capacity = 1; capacity <= 12; capacity++) {
      std::vector<char> out(32, '#');
      int n = utf8_to_display(out.data(), source, -1, capacity, 0);
      EXPECT_LE(n, capacity - 1) << source << " capacity " << capacity;
      EXPECT_EQ(out[size_t(n)], 0);
      for (size_t k = size_t(capacity); k < out.size(); k++) ASSERT_EQ(out[k], '#');
    }
  char out[8];
  EXPECT_EQ(utf8_to_cp437(out, "\xC3\xA9t\xC3\xA9", 8), 3);
  EXPECT_STREQ(out, "\x82t\x82");
  EXPECT_EQ(utf8_to_upper(out, "\xC3\xA9t\xC3\xA9", 8), 3);
  EXPECT_STREQ(out, "ETE");
}

struct Wrapped {
  std::vector<std::string> rows;
};

Wrapped wrap(const std::string& text, int width, int max_lines = 12) {
  int starts[16], lengths[16];
  int n = wrap_text(text.c_str(), int(text.size()), width, starts, lengths, max_lines);
  Wrapped w;
  for (int i = 0; i < n; i++) w.rows.push_back(text.substr(size_t(starts[i]), size_t(lengths[i])));
  return w;
}

TEST(WrapText, Cases) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> rows;
  } cases[] = {
      {std::string(50, 'x'), 20, {std::string(20, 'x'), std::string(20, 'x'), std::string(10, 'x')}},
      {"le vent solaire ralentit", 10, {"le vent", "solaire", "ralentit"}},
      {"abcde fghij", 5, {"abcde", "fghij"}},  // the break falls on the space: dropped
      {"abc", 10, {"abc"}},
      {"", 10, {}},
      {"ab  cd", 3, {"ab ", "cd"}},  // a second space is kept at the row's end
      {"aaaa bbbbbbbbbb", 6, {"aaaa", "bbbbbb", "bbbb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap(c.text, c.width).rows, c.rows) << c.text;
  EXPECT_EQ(wrap(std::string(100, 'x'), 10, 3).rows.size(), 3u);
}

class DrawText : public GfxTest {
 protected:
  DrawText() : GfxTest({.background = 0, .fonts = true}) {}
};

TEST_F(DrawText, ShadowGoesUnderTheTextOneDownRight) {
  draw_text_shadowed(10, 10, "\xDB", 9, 4, text_style_small);  // a full block
  EXPECT_EQ(back_buffer[10 * 320 + 10], 9);
  EXPECT_EQ(back_buffer[17 * 320 + 17], 9);
  EXPECT_EQ(back_buffer[18 * 320 + 18], 4);  // only the shadow's far corner shows
  EXPECT_EQ(back_buffer[11 * 320 + 18], 4);
  EXPECT_EQ(back_buffer[10 * 320 + 18], 0);
}

TEST_F(DrawText, LabelBoxFramesItsTextArea) {
  draw_label_box(40, 60, 10, 3, "T");
  // Corners (34, 45) and (125, 93); the rule at y = 56; the fill inside.
  EXPECT_EQ(at(34, 45), PALETTE_UI_LABEL_FRAME);
  EXPECT_EQ(at(125, 93), PALETTE_UI_LABEL_FRAME);
  EXPECT_EQ(at(33, 45), 0);
  EXPECT_EQ(at(126, 93), 0);
  EXPECT_EQ(at(80, 56), PALETTE_UI_LABEL_FRAME);
  EXPECT_EQ(at(80, 70), PALETTE_UI_LABEL_FILL);
  bool title = false;
  for (int y = 47; y < 55; y++)
    for (int x = 38; x < 46; x++) title = title || at(x, y) == PALETTE_UI_TERMINAL_DONE;
  EXPECT_TRUE(title);
}

}  // namespace
