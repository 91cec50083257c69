// Typewriter captions: a UTF-8 text whose lines are separated by '|' becomes a CaptionScript of
// code page 437 lines, each starting at its own tick (62 ms per source byte); caption_draw
// shows the current line typed at 40 characters per second, as a centred outlined subtitle or
// as a scrolling green terminal with a prompt, a block cursor and key clicks. Leans on
// gfx/text.h, gfx/font.h, gfx/draw.h and caption_level (gfx/palette.h); the key click is
// the program's, through the hooks below. Main line only.
#pragma once

#include <cstdint>

constexpr int CAPTION_STORE_BYTES = 1200;
constexpr int CAPTION_MAX_LINES = 16;

struct CaptionScript {
  char text[CAPTION_STORE_BYTES];             // the converted lines, each zero-terminated
  int line_start[CAPTION_MAX_LINES];          // offset of line i in text
  int line_length[CAPTION_MAX_LINES];         // bytes of line i after conversion
  uint32_t line_tick[CAPTION_MAX_LINES + 1];  // tick line i starts; [count] = end of the last
  int count;                                  // lines, 1..16
  int clicked;     // terminal mode: characters of the current line already clicked for
  int click_line;  // terminal mode: the line clicked refers to; -1 after preparation
};

// Builds the script: lines beyond the sixteenth and text beyond the store are dropped.
void caption_prepare(CaptionScript* script, const char* utf8_text);
// The first line i with t < line_tick[i + 1]; count when t is at or past the end.
int caption_line_at(const CaptionScript* script, uint32_t t);
// line_tick[i], i clamped to 0..count.
uint32_t caption_line_start(const CaptionScript* script, int i);
uint32_t caption_end_tick(const CaptionScript* script);
// Draws the caption for t ticks after the scene's caption origin and sets caption_level;
// returns the current line. terminal 0: subtitle at y (-1 = automatic, at the bottom);
// otherwise a terminal at (x, y) of width characters and rows rows.
int caption_draw(CaptionScript* script, uint32_t t, int terminal, int x, int y, int width, int rows);
// The y to hand caption_draw for line i (clamped to the script's lines) as a subtitle whose rows
// end just above `bottom`: bottom - 17 x its wrapped rows. The automatic y is the one for 194.
int caption_subtitle_y(const CaptionScript* script, int line, int bottom);
// A framed panel around a text area of columns x rows characters at (x, y), with a title band.
void draw_label_box(int x, int y, int columns, int rows, const char* title);

// The terminal's key click, installed by the program (show_install_hooks, core/main.h):
// caption_click_ready tells whether there is a click to sound, caption_key_click sounds one.
// With either left at none the terminal types silently.
extern void (*caption_key_click)();
extern bool (*caption_click_ready)();
