// The built-in glyph fonts: creating them from the compiled glyph tables, the three text styles
// and the ROM fallback, and drawing glyphs, characters and lines of text into the back buffer.
// Leans on back_buffer (core/present.h), put_pixel (gfx/draw.h), phys_mem (platform/pc.h) and
// the generated tables (gfx/font_glyphs.h).
#include "gfx/font.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/present.h"
#include "gfx/draw.h"
#include "gfx/font_glyphs.h"
#include "platform/pc.h"

TextStyle text_style_rom = {0, nullptr, 8};
TextStyle text_style_small = {1, nullptr, 8};
TextStyle text_style_medium = {1, nullptr, 8};
TextStyle text_style_large = {1, nullptr, 16};

namespace {

const uint8_t* rom_font;   // 128 shapes of 8 bytes; none until set_rom_font
FontFatalHook fatal_hook;  // installed by the program

// The one fatal path of the show: a built-in font without its glyph store. The program's hook
// puts the machine back as its shutdown would (text mode, keyboard and timer vectors, the PIT
// rate); then exit code 1.
[[noreturn]] void font_out_of_memory() {
  if (fatal_hook) fatal_hook();
  dos_exit(1);
}

// A kind that does not exist gets the largest glyphs; such a font stores but never draws.
int glyph_bytes_of(int kind) { return kind == FONT_KIND_8X8 ? 8 : kind == FONT_KIND_8X16 ? 16 : 32; }

// The slot for a code, assigning the next one when the code has none: -1 when full.
int slot_for(Font* font, int code) {
  if (code < 0 || code > 255) return -1;
  int slot = font->map[code];
  if (slot < 0 && font->count < font->capacity) {
    slot = font->count++;
    font->map[code] = slot;
  }
  return slot;
}

// A cell of 8-pixel rows, straight into the back buffer when wholly inside.
void draw_rows8(int x, int y, uint8_t colour, const uint8_t* rows, int height) {
  if (x >= 0 && y >= 0 && x + 8 <= SCREEN_WIDTH && y + height <= SCREEN_HEIGHT) {
    uint8_t* line = back_buffer + (y << 8) + (y << 6) + x;
    for (int r = 0; r < height; r++, line += SCREEN_WIDTH) {
      uint8_t bits = rows[r];
      for (int c = 0; bits; c++, bits = uint8_t(bits << 1))
        if (bits & 0x80) line[c] = colour;
    }
    return;
  }
  for (int r = 0; r < height; r++)
    for (int c = 0; c < 8; c++)
      if (rows[r] & (0x80 >> c)) put_pixel(x + c, y + r, colour);
}

void install8(Font* font, const uint8_t* table) {
  for (int code = 0; code < 256; code++) font_set_glyph8(font, code, table + code * 8);
}

void install16(Font* font, const uint8_t* table) {
  for (int code = 0; code < 256; code++) font_set_glyph16(font, code, table + code * 16);
}

void install16w(Font* font, const uint16_t* table) {
  for (int code = 0; code < 256; code++) font_set_glyph16w(font, code, table + code * 16);
}

Font* load_style_font(TextStyle& style, int kind) {
  Font* font = static_cast<Font*>(std::malloc(sizeof(Font)));
  if (!font) font_out_of_memory();
  font_init(font, kind);
  style.font = font;
  return font;
}

}  // namespace

int font_create(Font* font, int kind) {
  font->kind = uint8_t(kind);
  font->count = 0;
  font->capacity = FONT_CAPACITY;
  font->glyph_bytes = glyph_bytes_of(kind);
  for (int32_t& slot : font->map) slot = -1;
  font->data = static_cast<uint8_t*>(std::calloc(FONT_CAPACITY, size_t(font->glyph_bytes)));
  return font->data != nullptr;
}

void font_init(Font* font, int kind) {
  if (!font_create(font, kind)) font_out_of_memory();
}

void font_release(Font* font) {
  std::free(font->data);
  font->data = nullptr;
  font->count = 0;
  for (int32_t& slot : font->map) slot = -1;
}

void font_set_glyph8(Font* font, int code, const uint8_t rows[8]) {
  int slot = slot_for(font, code);
  if (slot < 0) return;
  std::memcpy(font->data + slot * font->glyph_bytes, rows, 8);
}

void font_set_glyph16(Font* font, int code, const uint8_t rows[16]) {
  int slot = slot_for(font, code);
  if (slot < 0) return;
  // Never more than the slot holds: 16 rows into an 8x8 font keep their first 8.
  size_t bytes = font->glyph_bytes < 16 ? size_t(font->glyph_bytes) : 16;
  std::memcpy(font->data + slot * font->glyph_bytes, rows, bytes);
}

void font_set_glyph16w(Font* font, int code, const uint16_t rows[16]) {
  int slot = slot_for(font, code);
  if (slot < 0) return;
  uint8_t* out = font->data + slot * font->glyph_bytes;
  for (int r = 0; r < 16 && 2 * r + 1 < font->glyph_bytes; r++) {
    out[2 * r] = uint8_t(rows[r] >> 8);
    out[2 * r + 1] = uint8_t(rows[r]);
  }
}

void draw_glyph_8x8(int x, int y, uint8_t colour, const uint8_t* rows) { draw_rows8(x, y, colour, rows, 8); }

void draw_glyph_8x16(int x, int y, uint8_t colour, const uint8_t* rows) {
  draw_rows8(x, y, colour, rows, 16);
}

void draw_glyph_16x16(int x, int y, uint8_t colour, const uint8_t* rows) {
  if (x >= 0 && y >= 0 && x + 16 <= SCREEN_WIDTH && y + 16 <= SCREEN_HEIGHT) {
    uint8_t* line = back_buffer + (y << 8) + (y << 6) + x;
    for (int r = 0; r < 16; r++, line += SCREEN_WIDTH) {
      unsigned bits = unsigned(rows[2 * r]) << 8 | rows[2 * r + 1];
      for (int c = 0; bits; c++, bits = (bits << 1) & 0xFFFF)
        if (bits & 0x8000) line[c] = colour;
    }
    return;
  }
  for (int r = 0; r < 16; r++) {
    unsigned bits = unsigned(rows[2 * r]) << 8 | rows[2 * r + 1];
    for (int c = 0; c < 16; c++)
      if (bits & (0x8000u >> c)) put_pixel(x + c, y + r, colour);
  }
}

void draw_char(int x, int y, uint8_t code, uint8_t colour, const TextStyle& style) {
  if (!style.use_font) {
    if (!rom_font) set_rom_font();
    if (code >= 128) code = '?';
    draw_glyph_8x8(x, y, colour, rom_font + code * 8);
    return;
  }
  const Font* font = style.font;
  if (!font || !font->data) return;
  int slot = font->map[code];
  if (slot < 0) return;
  const uint8_t* rows = font->data + slot * font->glyph_bytes;
  switch (font->kind) {
    case FONT_KIND_8X8:
      draw_glyph_8x8(x, y, colour, rows);
      break;
    case FONT_KIND_8X16:
      draw_glyph_8x16(x, y, colour, rows);
      break;
    case FONT_KIND_16X16:
      draw_glyph_16x16(x, y, colour, rows);
      break;
    default:
      break;
  }
}

void draw_text(int x, int y, const char* text, uint8_t colour, const TextStyle& style) {
  for (const char* p = text; *p; p++, x += style.advance) draw_char(x, y, uint8_t(*p), colour, style);
}

void draw_text_centered(int y, const char* text, uint8_t colour, const TextStyle& style) {
  int x = (SCREEN_WIDTH - int(std::strlen(text)) * style.advance) / 2;
  if (x < 0) x = 0;
  draw_text(x, y, text, colour, style);
}

void font_set_fatal_hook(FontFatalHook hook) { fatal_hook = hook; }

void set_rom_font() { rom_font = phys_mem(PHYS_ROM_FONT_8X8); }

void font_load_small() { install8(load_style_font(text_style_small, FONT_KIND_8X8), font_small_glyphs); }

void font_load_medium() { install16(load_style_font(text_style_medium, FONT_KIND_8X16), font_medium_glyphs); }

void font_load_large() { install16w(load_style_font(text_style_large, FONT_KIND_16X16), font_large_glyphs); }

void font_free(Font*& font) {
  Font* doomed = font;  // the reference may be a style's own pointer, cleared below
  if (!doomed) return;
  for (TextStyle* style : {&text_style_small, &text_style_medium, &text_style_large})
    if (style->font == doomed) style->font = nullptr;
  font = nullptr;
  std::free(doomed->data);
  std::free(doomed);
}

void font_load_title(Font* font) {
  if (!font || !font->data || font->kind != FONT_KIND_16X16) return;
  install16w(font, font_title_glyphs);
}
