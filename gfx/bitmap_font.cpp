// The file font: a headerless 8-bit raw image cut into a grid of equal glyph cells, loaded with
// dos_fopen, recoloured onto a palette ramp and drawn clipped into the back buffer with its own
// values or in one colour. Leans on back_buffer (core/present.h) and dos_fopen (platform/pc.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/present.h"
#include "gfx/font.h"
#include "platform/pc.h"

namespace {

// One cell at (x, y), clipped to the screen: transparent pixels skipped, colour -1 keeps the
// image's values.
void draw_cell(const BitmapFont* font, int code, int x, int y, int colour) {
  if (x >= SCREEN_WIDTH || x + font->cell_width <= 0) return;
  if (y >= SCREEN_HEIGHT || y + font->cell_height <= 0) return;
  int cx, cy;
  if (!bitmapfont_cell(font, code, &cx, &cy)) return;
  int r0 = y < 0 ? -y : 0;
  int r1 = y + font->cell_height > SCREEN_HEIGHT ? SCREEN_HEIGHT - y : font->cell_height;
  int c0 = x < 0 ? -x : 0;
  int c1 = x + font->cell_width > SCREEN_WIDTH ? SCREEN_WIDTH - x : font->cell_width;
  // A cell hanging off the image's right or bottom edge (a descriptor wider than its image)
  // reads nothing outside the pixels.
  if (cy + r1 > font->height) r1 = font->height - cy;
  if (cx + c1 > font->width) c1 = font->width - cx;
  for (int r = r0; r < r1; r++) {
    const uint8_t* src = font->pixels + (cy + r) * font->width + cx;
    uint8_t* dst = back_buffer + (y + r) * SCREEN_WIDTH + x;
    for (int c = c0; c < c1; c++) {
      uint8_t v = src[c];
      if (font->transparent >= 0 && v == font->transparent) continue;
      dst[c] = colour >= 0 ? uint8_t(colour) : v;
    }
  }
}

}  // namespace

int bitmapfont_load(BitmapFont* font) {
  if (font->pixels) return 1;
  if (font->width <= 0 || font->height <= 0) return 0;
  size_t bytes = size_t(font->width) * size_t(font->height);
  uint8_t* pixels = static_cast<uint8_t*>(std::malloc(bytes));
  if (!pixels) return 0;
  std::FILE* file = dos_fopen(font->path, "rb");
  if (!file) {
    std::free(pixels);
    return 0;
  }
  for (int row = 0; row < font->height; row++) {
    if (std::fread(pixels + size_t(row) * font->width, 1, size_t(font->width), file) != size_t(font->width)) {
      std::fclose(file);
      std::free(pixels);
      return 0;
    }
  }
  std::fclose(file);
  font->pixels = pixels;
  return 1;
}

void bitmapfont_free(BitmapFont* font) {
  std::free(font->pixels);
  font->pixels = nullptr;
}

int bitmapfont_is_loaded(const BitmapFont* font) { return font->pixels ? 1 : 0; }

int bitmapfont_cell(const BitmapFont* font, int code, int* x, int* y) {
  if (code < font->first_code || code > font->last_code || font->columns <= 0) return 0;
  int i = code - font->first_code;
  *x = (i % font->columns) * font->cell_width;
  *y = (i / font->columns) * font->cell_height;
  return 1;
}

uint8_t bitmapfont_pixel(const BitmapFont* font, int x, int y) { return font->pixels[y * font->width + x]; }

void bitmapfont_recolor(BitmapFont* font, int base, int count) {
  if (!font->pixels) return;
  size_t n = size_t(font->width) * size_t(font->height);
  int m = 1;
  for (size_t i = 0; i < n; i++) {
    int v = font->pixels[i];
    if (v != font->transparent && v > m) m = v;
  }
  for (size_t i = 0; i < n; i++) {
    int v = font->pixels[i];
    if (v == font->transparent) continue;
    font->pixels[i] = uint8_t(base + (count - 1) * v / m);
  }
}

void draw_bitmap_text(const BitmapFont* font, const char* text, int x, int y, int colour) {
  if (!font->pixels) return;
  for (const char* p = text; *p; p++, x += font->cell_width) {
    int c = uint8_t(*p);
    if (c < font->first_code || c > font->last_code) continue;
    draw_cell(font, c, x, y, colour);
  }
}

void draw_bitmap_text_native(const BitmapFont* font, const char* text, int x, int y) {
  draw_bitmap_text(font, text, x, y, -1);
}

void draw_bitmap_text_tinted(const BitmapFont* font, const char* text, int x, int y, int colour) {
  draw_bitmap_text(font, text, x, y, colour);
}

void bitmapfont_draw_char(const BitmapFont* font, int code, int x, int y) {
  if (!font->pixels) return;
  draw_cell(font, code, x, y, -1);
}

void bitmapfont_draw_text(const BitmapFont* font, const char* text, int x, int y) {
  draw_bitmap_text(font, text, x, y, -1);
}

void bitmapfont_draw_centered(const BitmapFont* font, const char* text, int y) {
  int x = (SCREEN_WIDTH - int(std::strlen(text)) * font->cell_width) / 2;
  if (x < 0) x = 0;
  draw_bitmap_text(font, text, x, y, -1);
}
