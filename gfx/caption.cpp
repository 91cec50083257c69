// Typewriter captions: preparing a script from '|'-separated UTF-8 lines, and drawing its
// current line as a subtitle (centred, black outline, brightness through caption_level) or as
// a terminal (prompt, wrapped rows scrolling up, block cursor, key clicks), plus the label box.
// Leans on gfx/text.h, gfx/font.h, gfx/draw.h, gfx/palette.h and the click hooks the program
// installs.
#include "gfx/caption.h"

#include <cstring>

#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/text.h"

// Turns one text into timed lines and draws the line a tick falls in. caption_prepare must run
// first, because it fills the offsets, lengths and start ticks that the timing and drawing
// functions read. caption_draw finds the line from t, works out how many characters are typed,
// sets caption_level and hands over to draw_subtitle or draw_terminal. The picture follows from t,
// so frames may be skipped; just the terminal's click progress is carried in the script between
// draws.
void (*caption_key_click)() = nullptr;
bool (*caption_click_ready)() = nullptr;

namespace {

constexpr int MS_PER_BYTE = 62;
constexpr int CHARS_PER_SECOND = 40;
constexpr int TICKS_PER_SECOND = 70;
constexpr int WRAP_MAX_ROWS = 12;
constexpr int SUBTITLE_COLUMNS = 38;
constexpr int SUBTITLE_ROW_STEP = 17;
constexpr int SUBTITLE_BOTTOM = 194;
constexpr int TERMINAL_ROW_STEP = 10;
constexpr int TERMINAL_MAX_CHARS = 63;
constexpr int CURSOR_BLINK_TICKS = 18;

// Adding 500 rounds to the nearest tick: 62 ms gives (4340 + 500) / 1000 = 4.
uint32_t ms_to_tick(uint32_t ms) { return (ms * TICKS_PER_SECOND + 500) / 1000; }

const char* line_text(const CaptionScript* s, int i) { return s->text + s->line_start[i]; }

void draw_subtitle(const CaptionScript* s, int i, int shown, int y) {
  int starts[WRAP_MAX_ROWS], lengths[WRAP_MAX_ROWS];
  const char* text = line_text(s, i);
  int rows = wrap_text(text, s->line_length[i], SUBTITLE_COLUMNS, starts, lengths, WRAP_MAX_ROWS);
  if (y < 0) y = SUBTITLE_BOTTOM - SUBTITLE_ROW_STEP * rows;
  // Counts across all rows, since shown is measured over the whole line and not per row.
  int counted = 0;
  for (int r = 0; r < rows && counted < shown; r++) {
    int x0 = (320 - lengths[r] * 8) / 2;
    int yr = y + SUBTITLE_ROW_STEP * r;
    for (int k = 0; k < lengths[r] && counted < shown; k++, counted++) {
      uint8_t c = uint8_t(text[starts[r] + k]);
      int x = x0 + 8 * k;
      // The outline copies go down before the text copy, so the character's own pixels end up on
      // top.
      draw_char(x - 1, yr, c, PALETTE_UI_CAPTION_OUTLINE, text_style_medium);
      draw_char(x + 1, yr, c, PALETTE_UI_CAPTION_OUTLINE, text_style_medium);
      draw_char(x, yr - 1, c, PALETTE_UI_CAPTION_OUTLINE, text_style_medium);
      draw_char(x, yr + 1, c, PALETTE_UI_CAPTION_OUTLINE, text_style_medium);
      draw_char(x + 1, yr + 1, c, PALETTE_UI_CAPTION_OUTLINE, text_style_medium);
      draw_char(x, yr, c, PALETTE_UI_CAPTION_TEXT, text_style_medium);
    }
    counted++;  // the space dropped at the break
  }
}

void draw_terminal(const CaptionScript* s, int i, int shown, uint32_t t, int x, int y, int width, int rows) {
  // The prompt column takes 16 pixels, two characters, on every row.
  int wrap_width = width - 2;
  int starts[WRAP_MAX_ROWS], lengths[WRAP_MAX_ROWS];
  int total = 0;
  for (int j = 0; j <= i; j++)
    total += wrap_text(line_text(s, j), s->line_length[j], wrap_width, starts, lengths, WRAP_MAX_ROWS) + 1;
  // The - 1 removes the blank row after the last line. Lines of 3 and 2 rows total 7, so 4 visible
  // rows scroll by 2. The current line counts at full height, so the view does not move while it
  // is typed.
  int scroll = total - 1 - rows;
  if (scroll < 0) scroll = 0;

  int running = 0;
  for (int j = 0; j <= i; j++) {
    const char* text = line_text(s, j);
    int wrapped = wrap_text(text, s->line_length[j], wrap_width, starts, lengths, WRAP_MAX_ROWS);
    bool current = j == i;
    int limit = current ? shown : s->line_length[j];
    uint8_t colour = current ? PALETTE_UI_TERMINAL_TYPING : PALETTE_UI_TERMINAL_DONE;
    int passed = 0;
    for (int r = 0; r < wrapped && passed < limit; r++) {
      int screen_row = running - scroll;
      int n = limit - passed;
      if (n > lengths[r]) n = lengths[r];
      if (n > TERMINAL_MAX_CHARS) n = TERMINAL_MAX_CHARS;
      if (screen_row >= 0 && screen_row < rows) {
        int ry = y + TERMINAL_ROW_STEP * screen_row;
        if (r == 0) draw_char(x, ry, '>', colour, text_style_small);
        for (int k = 0; k < n; k++)
          draw_char(x + 16 + 8 * k, ry, uint8_t(text[starts[r] + k]), colour, text_style_small);
        // The cursor sits after the last character on the row where the limit falls.
        bool limit_here = current && limit <= passed + lengths[r] + 1;
        // The + 1 covers a limit on the space dropped at the break: the next row would not be
        // drawn yet, so the cursor waits at the end of this one.
        if (limit_here) {
          bool typing = shown < s->line_length[i];
          if (typing || (t / CURSOR_BLINK_TICKS) % 2 == 0)
            fill_rect(x + 16 + 8 * n + 1, ry, x + 16 + 8 * n + 6, ry + 7, PALETTE_UI_CURSOR);
        }
      }
      running++;
      passed += lengths[r] + 1;
    }
    if (!current) running++;
  }
}

}  // namespace

void caption_prepare(CaptionScript* s, const char* text) {
  s->count = 0;
  int offset = 0;
  uint32_t ms = 0;
  const char* p = text;
  for (;;) {
    const char* bar = std::strchr(p, '|');
    int n = bar ? int(bar - p) : int(std::strlen(p));
    s->line_start[s->count] = offset;
    int room = CAPTION_STORE_BYTES - offset;
    if (room > 0) {
      utf8_to_display(s->text + offset, p, n, room, 0);
      s->line_length[s->count] = text_length(s->text + offset);
      offset += s->line_length[s->count] + 1;
    } else {
      // No room left: the line stays empty, and points at the store's last terminator.
      s->line_start[s->count] = CAPTION_STORE_BYTES - 1;
      s->line_length[s->count] = 0;
    }
    // Converted from the running total, so rounding errors do not add up. "AB|C" starts its lines
    // at ticks 0 and 13 (186 ms) and ends at 22 (310 ms).
    s->line_tick[s->count] = ms_to_tick(ms);
    s->count++;
    ms += uint32_t(n + 1) * MS_PER_BYTE;
    // Stopping at the sixteenth line leaves the extra line_tick entry free for the end tick.
    if (!bar || s->count == CAPTION_MAX_LINES) break;
    p = bar + 1;
  }
  s->line_tick[s->count] = ms_to_tick(ms);
  s->clicked = 0;
  s->click_line = -1;
}

int caption_line_at(const CaptionScript* s, uint32_t t) {
  for (int i = 0; i < s->count; i++)
    if (t < s->line_tick[i + 1]) return i;
  return s->count;
}

uint32_t caption_line_start(const CaptionScript* s, int i) {
  if (i < 0) i = 0;
  if (i > s->count) i = s->count;
  return s->line_tick[i];
}

uint32_t caption_end_tick(const CaptionScript* s) { return s->line_tick[s->count]; }

// Wraps with the same column and row limits as draw_subtitle; the two must agree or the rows will
// not end at bottom.
int caption_subtitle_y(const CaptionScript* s, int line, int bottom) {
  if (s->count < 1) return bottom;
  if (line < 0) line = 0;
  if (line >= s->count) line = s->count - 1;
  int starts[WRAP_MAX_ROWS], lengths[WRAP_MAX_ROWS];
  int rows =
      wrap_text(line_text(s, line), s->line_length[line], SUBTITLE_COLUMNS, starts, lengths, WRAP_MAX_ROWS);
  return bottom - SUBTITLE_ROW_STEP * rows;
}

int caption_draw(CaptionScript* s, uint32_t t, int terminal, int x, int y, int width, int rows) {
  if (s->count < 1) {  // never prepared: there is no line to show
    caption_level = 0;
    return 0;
  }
  int i = caption_line_at(s, t);
  uint32_t e;
  if (i == s->count) {
    caption_level = 0;
    if (!terminal) return s->count;
    i = s->count - 1;
    // Large enough to show the last line fully typed: 65535 ticks give 37449 characters, cut to
    // the line's length below.
    e = 65535;
  } else {
    e = t - s->line_tick[i];
  }
  // The + 1 shows the first character at tick 0; at tick 7 there are 5.
  int shown = int(e * CHARS_PER_SECOND / TICKS_PER_SECOND + 1);
  if (shown > s->line_length[i]) shown = s->line_length[i];

  if (!terminal) {
    uint32_t slot = s->line_tick[i + 1] - s->line_tick[i];
    // Fades in from 0 to 224 over 8 ticks and out from 256 to 16 over the last 16. The fade-in is
    // tested first, so it wins in a very short slot.
    if (e < 8)
      caption_level = int(e * 32);
    else if (slot - e <= 16)
      caption_level = int((slot - e) * 16);
    else
      caption_level = 256;
    draw_subtitle(s, i, shown, y);
    return i;
  }

  caption_level = 256;
  if (i != s->click_line) {
    s->clicked = 0;
    s->click_line = i;
  }
  if (shown > s->clicked) {
    bool ready = caption_key_click && caption_click_ready && caption_click_ready();
    // Sounds at most once per two characters. While the hook is not ready, clicked stays behind
    // and a later draw tries again; a finished line is marked done without a click.
    if (ready && shown - s->clicked >= 2 && shown < s->line_length[i]) {
      caption_key_click();
      s->clicked = shown;
    } else if (shown >= s->line_length[i]) {
      s->clicked = shown;
    }
  }
  draw_terminal(s, i, shown, t, x, y, width, rows);
  // Looked up again because i was moved back to the last line once the script had ended; the
  // caller then gets count.
  return caption_line_at(s, t);
}

// At (20, 30) with 10 columns and 3 rows the frame runs from (14, 15) to (105, 63), with the title
// band's line at y 26.
void draw_label_box(int x, int y, int columns, int rows, const char* title) {
  int x0 = x - 6, y0 = y - 15;
  int x1 = x + 8 * columns + 5, y1 = y + 10 * rows + 3;
  fill_rect(x0, y0, x1, y1, PALETTE_UI_LABEL_FILL);
  draw_rect(x0, y0, x1, y1, PALETTE_UI_LABEL_FRAME);
  draw_line(x0, y0 + 11, x1, y0 + 11, PALETTE_UI_LABEL_FRAME);
  if (title) draw_text(x - 2, y - 13, title, PALETTE_UI_TERMINAL_DONE, text_style_small);
}
