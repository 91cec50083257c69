// Bitmap fonts: the built-in glyph fonts (Font), filled at run time from the glyph tables compiled
// into the program, drawn through a TextStyle (or the BIOS ROM's 8x8 characters), and the file
// font (BitmapFont), a raw image cut into a grid of equal glyph cells. Everything is drawn into
// the back buffer in one colour over a transparent background and clipped to the screen.
// Leans on back_buffer (core/present.h), put_pixel (gfx/draw.h), phys_mem (platform/pc.h) and
// dos_fopen. Main line only.
#pragma once

#include <cstdint>

// ---- Built-in glyph fonts (font.cpp) ----

constexpr int FONT_KIND_8X8 = 0;
constexpr int FONT_KIND_8X16 = 1;
constexpr int FONT_KIND_16X16 = 2;
constexpr int FONT_CAPACITY = 256;

// Glyph rows: 8-pixel rows are one byte, bit 7 the leftmost pixel; a 16-pixel row is two
// bytes, left byte first. A set bit is drawn, a clear bit leaves the pixel as it was.
struct Font {
  uint8_t kind;      // FONT_KIND_8X8, FONT_KIND_8X16 or FONT_KIND_16X16
  int count;         // glyph slots assigned so far
  int capacity;      // 256
  int glyph_bytes;   // 8, 16 or 32
  int32_t map[256];  // character code -> glyph slot, -1 = no glyph
  uint8_t* data;     // capacity * glyph_bytes bytes, slot s at s * glyph_bytes; owned
};

// How text is drawn: with a font, or with the BIOS ROM's 8x8 characters (use_font 0).
struct TextStyle {
  uint8_t use_font;  // 0 = BIOS ROM characters, otherwise the font below
  Font* font;        // set by the font's loader; none = nothing is drawn with use_font set
  int advance;       // pixels from one character's x to the next
};

extern TextStyle text_style_rom;     // ROM characters, advance 8
extern TextStyle text_style_small;   // the 8x8 set, advance 8
extern TextStyle text_style_medium;  // the 8x16 set, advance 8
extern TextStyle text_style_large;   // the 16x16 bold set, advance 16

// Sets up an empty font of the kind; the glyph store is allocated and zeroed. Out of memory is
// fatal: the fatal hook runs, then the program ends with exit code 1 (dos_exit).
void font_init(Font* font, int kind);
// The same for a font whose owner can do without it: 1 with the store allocated, 0 when out of
// memory (the font is then empty, data none, and draws nothing).
int font_create(Font* font, int kind);
// Frees the store of a font held by its owner (font_create) and empties it; harmless when empty.
void font_release(Font* font);

// What the fatal path runs before the exit: the program installs the return to text mode and
// the removal of its handlers (show_install_hooks, core/main.h); none = the exit alone.
typedef void (*FontFatalHook)();
void font_set_fatal_hook(FontFatalHook hook);
// Stores a glyph for the code (0..255), taking the next slot when the code has none yet;
// a code without a slot in a full font is ignored, a redefined code is overwritten in place.
void font_set_glyph8(Font* font, int code, const uint8_t rows[8]);
void font_set_glyph16(Font* font, int code, const uint8_t rows[16]);
void font_set_glyph16w(Font* font, int code, const uint16_t rows[16]);  // bit 15 leftmost

// Draw one glyph cell at (x, y); cells crossing the screen edge are clipped pixel by pixel.
void draw_glyph_8x8(int x, int y, uint8_t colour, const uint8_t* rows);
void draw_glyph_8x16(int x, int y, uint8_t colour, const uint8_t* rows);
void draw_glyph_16x16(int x, int y, uint8_t colour, const uint8_t* rows);  // 32 bytes

// One character; with the ROM style codes 128..255 are drawn as '?'.
void draw_char(int x, int y, uint8_t code, uint8_t colour, const TextStyle& style);
// Every byte of the zero-terminated text as a glyph, advancing by the style's advance; no line
// breaks, control codes are glyphs too.
void draw_text(int x, int y, const char* text, uint8_t colour, const TextStyle& style);
// draw_text at x = (320 - length * advance) / 2, raised to 0 when negative.
void draw_text_centered(int y, const char* text, uint8_t colour, const TextStyle& style);

// Points the ROM style at the BIOS ROM's 8x8 shapes of codes 0..127 (physical 0xFFA6E).
void set_rom_font();

// Create the three style fonts with their glyph sets and store them in their styles.
void font_load_small();
void font_load_medium();
void font_load_large();
// Frees the font and sets the reference to none; a style that used it forgets it too.
void font_free(Font*& font);
// Installs the credits' Latin-1 glyph set into a font created with FONT_KIND_16X16.
void font_load_title(Font* font);

// ---- File fonts (bitmap_font.cpp) ----

// A raw 8-bit image of glyph cells, codes first..last row by row.
struct BitmapFont {
  const char* path;   // the raw image file (DOS path)
  int width, height;  // image size in pixels
  int cell_width, cell_height;
  int columns;  // cells per image row
  int first_code, last_code;
  int transparent;  // pixel value not drawn; -1 = none
  uint8_t* pixels;  // width * height bytes, owned; none = not loaded
};

// 1 when loaded (now or already), 0 when the file can't be read (nothing stays allocated).
int bitmapfont_load(BitmapFont* font);
void bitmapfont_free(BitmapFont* font);
int bitmapfont_is_loaded(const BitmapFont* font);
// The top-left corner of the code's cell in the image: 1, or 0 for a code outside the font.
int bitmapfont_cell(const BitmapFont* font, int code, int* x, int* y);
uint8_t bitmapfont_pixel(const BitmapFont* font, int x, int y);
// Remaps the image's shades (all but the transparent value) onto entries base..base+count-1.
void bitmapfont_recolor(BitmapFont* font, int base, int count);
// Draws the text clipped to the screen; colour -1 keeps each pixel's own value, any other
// colour replaces every drawn pixel. The pen advances by the cell width for every byte.
void draw_bitmap_text(const BitmapFont* font, const char* text, int x, int y, int colour);
void draw_bitmap_text_native(const BitmapFont* font, const char* text, int x, int y);
void draw_bitmap_text_tinted(const BitmapFont* font, const char* text, int x, int y, int colour);
// With the image's own values, clipped like draw_bitmap_text.
void bitmapfont_draw_char(const BitmapFont* font, int code, int x, int y);
void bitmapfont_draw_text(const BitmapFont* font, const char* text, int x, int y);
// x = (320 - length * cell width) / 2, raised to 0 when negative.
void bitmapfont_draw_centered(const BitmapFont* font, const char* text, int y);
