// Typewriter captions: the script's timing, the subtitle's typing, brightness ramp, wrapped
// rows and placement, and the terminal's scrolling, cursor blink and key clicks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "show/show.h"
#include "core/present.h"
#include "scenes/scene_services.h"
#include "gfx/caption.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

constexpr uint8_t BG = 5;
int clicks;
void count_click() { clicks++; }

class Captions : public GfxTest {
 protected:
  Captions() : GfxTest({.background = BG, .fonts = true}) {}
  void SetUp() override {
    GfxTest::SetUp();
    saved_sample = key_click_sample;
    show_install_hooks();  // the show's click hooks, with the click itself counted here
    caption_key_click = count_click;
    clicks = 0;
  }
  void TearDown() override {
    key_click_sample = saved_sample;
    caption_key_click = play_key_click;
    GfxTest::TearDown();
  }
  static int glyph_pixels(const TextStyle& style, char c) {
    const Font* f = style.font;
    const uint8_t* g = f->data + f->map[uint8_t(c)] * f->glyph_bytes;
    int n = 0;
    for (int i = 0; i < f->glyph_bytes; i++) n += __builtin_popcount(g[i]);
    return n;
  }
  SampleId saved_sample = -1;
  CaptionScript script;
};

TEST_F(Captions, PrepareTimesLinesBySourceBytes) {
  caption_prepare(&script, "ab|cde");
  ASSERT_EQ(script.count, 2);
  EXPECT_EQ(script.line_tick[0], 0u);
  EXPECT_EQ(script.line_tick[1], 13u);
  EXPECT_EQ(script.line_tick[2], 30u);
  EXPECT_STREQ(script.text + script.line_start[0], "ab");
  EXPECT_STREQ(script.text + script.line_start[1], "cde");
  EXPECT_EQ(script.line_length[1], 3);
  EXPECT_EQ(script.clicked, 0);
  EXPECT_EQ(script.click_line, -1);
  EXPECT_EQ(caption_line_at(&script, 12), 0);
  EXPECT_EQ(caption_line_at(&script, 13), 1);
  EXPECT_EQ(caption_line_at(&script, 29), 1);
  EXPECT_EQ(caption_line_at(&script, 30), 2);
  EXPECT_EQ(caption_line_start(&script, -3), 0u);
  EXPECT_EQ(caption_line_start(&script, 1), 13u);
  EXPECT_EQ(caption_line_start(&script, 9), 30u);
  EXPECT_EQ(caption_end_tick(&script), 30u);
}

TEST_F(Captions, AccentedLetterCountsTwoBytesOfTime) {
  caption_prepare(&script, "\xC3\xA9|x");  // é: 2 bytes + separator = 186 ms
  EXPECT_EQ(script.line_length[0], 1);
  EXPECT_EQ(uint8_t(script.text[0]), 130);
  EXPECT_EQ(script.line_tick[1], 13u);
  caption_prepare(&script, "e|x");  // 124 ms
  EXPECT_EQ(script.line_tick[1], 9u);
}

TEST_F(Captions, SixteenLinesAndTheStoreBound) {
  std::string text;
  for (int i = 0; i < 20; i++) text += std::string(100, char('a' + i)) + "|";
  caption_prepare(&script, text.c_str());
  ASSERT_EQ(script.count, 16);
  // 16 lines of 101 bytes: the tick after the sixteenth is (16 * 101 * 62 * 70 + 500) / 1000.
  EXPECT_EQ(script.line_tick[16], (16u * 101 * 62 * 70 + 500) / 1000);
  int used = 0;
  for (int i = 0; i < 16; i++) {
    ASSERT_LT(script.line_start[i] + script.line_length[i], CAPTION_STORE_BYTES);
    EXPECT_EQ(script.text[script.line_start[i] + script.line_length[i]], 0);
    used += script.line_length[i] + (script.line_length[i] ? 1 : 0);
  }
  EXPECT_LE(used, CAPTION_STORE_BYTES);
  EXPECT_EQ(script.line_length[15], 0);  // no room was left for the last lines
  EXPECT_EQ(script.line_length[0], 100);
}

TEST_F(Captions, SubtitleTypesFortyCharactersASecond) {
  std::string line = std::string(38, 'H') + " " + std::string(10, 'H');
  caption_prepare(&script, line.c_str());
  int per_char = glyph_pixels(text_style_medium, 'H');
  caption_draw(&script, 0, 0, 0, -1, 0, 0);
  EXPECT_EQ(count(PALETTE_UI_CAPTION_TEXT), per_char);  // the first at once
  std::memset(back_buffer, BG, SCREEN_BYTES);
  caption_draw(&script, 70, 0, 0, -1, 0, 0);
  // 41 counted: 38 on the first row, the break, 2 on the second.
  EXPECT_EQ(count(PALETTE_UI_CAPTION_TEXT), 40 * per_char);
  EXPECT_GT(count(PALETTE_UI_CAPTION_OUTLINE), 0);
}

TEST_F(Captions, SubtitleBrightnessRamp) {
  caption_prepare(&script, "abcdefghijklmnopqrstuv|x");  // the first line lasts 100 ticks
  ASSERT_EQ(script.line_tick[1], 100u);
  struct Case {
    uint32_t e;
    int level;
  } cases[] = {{0, 0}, {4, 128}, {7, 224}, {8, 256}, {50, 256}, {84, 256}, {85, 240}, {92, 128}, {99, 16}};
  for (const Case& c : cases) {
    caption_level = -1;
    EXPECT_EQ(caption_draw(&script, c.e, 0, 0, -1, 0, 0), 0);
    EXPECT_EQ(caption_level, c.level) << "e = " << c.e;
  }
  for (uint32_t e = 92; e < 100; e++) {
    caption_draw(&script, e, 0, 0, -1, 0, 0);
    EXPECT_LE(caption_level, 128) << "e = " << e;
  }
}

TEST_F(Captions, ThreeRowSubtitleSitsAt143) {
  std::string word(30, 'H');
  std::string line = word + " " + word + " " + word;
  caption_prepare(&script, line.c_str());
  caption_draw(&script, 200, 0, 0, -1, 0, 0);
  // The H stands on glyph rows 2..11 of each text row at 143, 160 and 177.
  for (int y = 0; y < SCREEN_HEIGHT; y++) {
    bool inked = false;
    for (int x = 0; x < SCREEN_WIDTH; x++) inked = inked || at(x, y) == PALETTE_UI_CAPTION_TEXT;
    bool expected = (y >= 145 && y <= 154) || (y >= 162 && y <= 171) || (y >= 179 && y <= 188);
    EXPECT_EQ(inked, expected) << "y = " << y;
  }
  // Each row centred on its own: 30 characters from x = 40.
  EXPECT_EQ(at(40, 150), PALETTE_UI_CAPTION_TEXT);
  EXPECT_NE(at(39, 150), PALETTE_UI_CAPTION_TEXT);
}

// The y for a subtitle block ending above a given row: 17 per wrapped row of the line, the line
// clamped to the script; for row 194 it is the automatic y, pixel for pixel.
TEST_F(Captions, SubtitleYForABlockEndingAboveARow) {
  std::string word(30, 'H');
  std::string three = word + " " + word + " " + word;
  caption_prepare(&script, ("one row|" + word + " " + word + "|" + three).c_str());
  struct Case {
    int line, bottom, y;
  } cases[] = {{0, 194, 177}, {1, 194, 160}, {2, 194, 143}, {2, 189, 138}, {-4, 100, 83}, {9, 189, 138}};
  for (const Case& c : cases) EXPECT_EQ(caption_subtitle_y(&script, c.line, c.bottom), c.y) << c.line;
  static CaptionScript blank;
  EXPECT_EQ(caption_subtitle_y(&blank, 0, 189), 189) << "no line: no rows";

  const uint32_t t = caption_line_start(&script, 2) + 200;
  caption_draw(&script, t, 0, 0, -1, 0, 0);
  std::vector<uint8_t> automatic(back_buffer, back_buffer + SCREEN_BYTES);
  std::memset(back_buffer, BG, SCREEN_BYTES);
  caption_draw(&script, t, 0, 0, caption_subtitle_y(&script, 2, 194), 0, 0);
  EXPECT_EQ(std::memcmp(back_buffer, automatic.data(), SCREEN_BYTES), 0);
}

TEST_F(Captions, SubtitleAfterTheScriptDrawsNothing) {
  caption_prepare(&script, "ab|cde");
  caption_level = 200;
  EXPECT_EQ(caption_draw(&script, 30, 0, 0, -1, 0, 0), 2);
  EXPECT_EQ(caption_level, 0);
  EXPECT_EQ(count(BG), SCREEN_BYTES);
}

TEST_F(Captions, UnpreparedScriptDrawsNothing) {
  static CaptionScript blank;  // zero-filled, as a scene's static script before its set-up
  EXPECT_EQ(caption_draw(&blank, 10, 1, 14, 141, 36, 5), 0);
  EXPECT_EQ(caption_draw(&blank, 10, 0, 0, -1, 0, 0), 0);
  EXPECT_EQ(count(BG), SCREEN_BYTES);
}

TEST_F(Captions, TerminalClicksFewerThanCharactersAndNoneWhenComplete) {
  key_click_sample = 0;  // a loaded click
  caption_prepare(&script, "abcdefghij");
  for (uint32_t t = 0; t < 16; t += 2) caption_draw(&script, t, 1, 14, 141, 36, 5);  // 8 frames
  EXPECT_GT(clicks, 0);
  EXPECT_LT(clicks, 10);
  int typed = clicks;
  for (uint32_t t = 16; t < 120; t += 2) caption_draw(&script, t, 1, 14, 141, 36, 5);
  EXPECT_EQ(clicks, typed) << "clicked after the line was complete";
  EXPECT_EQ(caption_level, 256);
  // Without a click sample the typing is silent.
  key_click_sample = -1;
  clicks = 0;
  caption_prepare(&script, "abcdefghij");
  for (uint32_t t = 0; t < 30; t += 2) caption_draw(&script, t, 1, 14, 141, 36, 5);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Captions, TerminalCursorBlinksOnlyOnceTheLineIsTyped) {
  caption_prepare(&script, "abcdefghijklmnopqrstuvwxyz");
  struct Case {
    uint32_t t;
    bool cursor;
  } cases[] = {{20, true}, {50, true}, {60, false}, {72, true}, {200, false}, {216, true}};
  for (const Case& c : cases) {
    std::memset(back_buffer, BG, SCREEN_BYTES);
    caption_draw(&script, c.t, 1, 14, 141, 36, 5);
    EXPECT_EQ(count(PALETTE_UI_CURSOR) > 0, c.cursor) << "t = " << c.t;
  }
  // While typing it stands right after the last character shown: 12 at t = 20.
  std::memset(back_buffer, BG, SCREEN_BYTES);
  caption_draw(&script, 20, 1, 14, 141, 36, 5);
  EXPECT_EQ(count(PALETTE_UI_CURSOR), 6 * 8);
  int x0 = 14 + 16 + 8 * 12 + 1;
  for (int y = 141; y < 149; y++)
    for (int x = x0; x < x0 + 6; x++) EXPECT_EQ(at(x, y), PALETTE_UI_CURSOR);
}

TEST_F(Captions, TerminalScrollsTheOldestRowsAway) {
  caption_prepare(&script, "un|deux|trois|quatre");  // lines start at 0, 13, 35, 61
  EXPECT_EQ(caption_draw(&script, 80, 1, 14, 141, 36, 5), 3);
  // Rows: un, gap, deux, gap, trois, gap, quatre: seven, two of them scrolled off the top.
  auto ink = [&](uint8_t colour, int row) { return count(colour, 141 + 10 * row, 148 + 10 * row); };
  EXPECT_GT(ink(PALETTE_UI_TERMINAL_DONE, 0), 0);  // deux
  EXPECT_EQ(ink(PALETTE_UI_TERMINAL_DONE, 1), 0);
  EXPECT_GT(ink(PALETTE_UI_TERMINAL_DONE, 2), 0);    // trois
  EXPECT_GT(ink(PALETTE_UI_TERMINAL_TYPING, 4), 0);  // quatre, the current line
  EXPECT_EQ(count(PALETTE_UI_TERMINAL_TYPING, 0, 180), 0);
  EXPECT_EQ(count(BG, 0, 140), 141 * SCREEN_WIDTH);  // nothing above the terminal
  // The prompt of the top row at x = 14.
  bool prompt = false;
  for (int y = 141; y < 149; y++)
    for (int x = 14; x < 22; x++) prompt = prompt || at(x, y) == PALETTE_UI_TERMINAL_DONE;
  EXPECT_TRUE(prompt);
  // After the script every line stays typed and the call returns the count.
  std::memset(back_buffer, BG, SCREEN_BYTES);
  EXPECT_EQ(caption_draw(&script, 500, 1, 14, 141, 36, 5), 4);
  EXPECT_GT(ink(PALETTE_UI_TERMINAL_TYPING, 4), 0);
}

}  // namespace
