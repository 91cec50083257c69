// font_sheets: writes PNG pictures of the show's built-in fonts so a person can look at them:
// a contact sheet of each glyph set (16 x 16 codes, labelled with their hexadecimal rows and
// columns) and a sample frame with a terminal caption and a subtitle caption drawn by the
// caption code itself. Leans on the font and caption modules, the glyph tables and demo_png.
//
// Usage: font_sheets [OUTPUT_DIR]   (default: the current directory)
// Writes glyphs-small.png, glyphs-medium.png, glyphs-large.png, glyphs-title.png and
// caption-frame.png.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/present.h"
#include "gfx/caption.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/font_glyphs.h"
#include "gfx/palette.h"
#include "tools/png_write.h"

namespace {

// One glyph's pixel, whatever the set's layout.
struct GlyphSet {
  const char* file;
  int width, height;
  const uint8_t* bytes;   // 8-pixel rows, or null
  const uint16_t* words;  // 16-pixel rows, or null
  bool pixel(int code, int x, int y) const {
    if (bytes) return bytes[code * height + y] & (0x80 >> x);
    return words[code * height + y] & (0x8000 >> x);
  }
};

struct Rgb {
  uint8_t r, g, b;
};

struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  Canvas(int w, int h, Rgb fill) : width(w), height(h), rgb(size_t(w) * h * 3) {
    for (int i = 0; i < w * h; i++) {
      rgb[3 * i] = fill.r;
      rgb[3 * i + 1] = fill.g;
      rgb[3 * i + 2] = fill.b;
    }
  }
  void set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  void block(int x, int y, int w, int h, Rgb c) {
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) set(x + i, y + j, c);
  }
};

const Rgb SHEET_BACK = {24, 26, 34};
const Rgb CELL_BACK = {0, 0, 0};
const Rgb INK = {236, 232, 214};
const Rgb LABEL = {120, 200, 140};

// A label in the small set at scale 1.
void label(Canvas& canvas, int x, int y, const char* text) {
  for (int k = 0; text[k]; k++)
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++)
        if (font_small_glyphs[uint8_t(text[k]) * 8 + r] & (0x80 >> c))
          canvas.set(x + 8 * k + c, y + r, LABEL);
}

int write_sheet(const std::string& dir, const GlyphSet& set) {
  const int scale = set.width == 8 && set.height == 8 ? 3 : 2;
  const int pad = 2;  // glyph pixels of black around each glyph
  const int cell_w = (set.width + 2 * pad) * scale + 2;
  const int cell_h = (set.height + 2 * pad) * scale + 2;
  const int margin = 28;
  Canvas canvas(margin + 16 * cell_w + 8, margin + 16 * cell_h + 8, SHEET_BACK);
  char text[8];
  for (int i = 0; i < 16; i++) {
    std::snprintf(text, sizeof text, "_%X", i);
    label(canvas, margin + i * cell_w + cell_w / 2 - 8, 10, text);
    std::snprintf(text, sizeof text, "%X_", i);
    label(canvas, 4, margin + i * cell_h + cell_h / 2 - 4, text);
  }
  for (int code = 0; code < 256; code++) {
    int cx = margin + (code % 16) * cell_w, cy = margin + (code / 16) * cell_h;
    canvas.block(cx, cy, cell_w - 2, cell_h - 2, CELL_BACK);
    for (int y = 0; y < set.height; y++)
      for (int x = 0; x < set.width; x++)
        if (set.pixel(code, x, y))
          canvas.block(cx + (pad + x) * scale, cy + (pad + y) * scale, scale, scale, INK);
  }
  std::string path = dir + "/" + set.file;
  if (png_write_rgb(path.c_str(), canvas.width, canvas.height, canvas.rgb.data()) != 0) {
    std::fprintf(stderr, "font_sheets: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}

// A night-sky backdrop in scene colours 0..63 with the interface colours on top, then a
// terminal caption in the upper half and a subtitle at the bottom, each part-way typed.
int write_caption_frame(const std::string& dir) {
  if (!back_buffer && !alloc_back_buffer()) return 1;
  font_load_small();
  font_load_medium();
  font_load_large();

  uint8_t palette[PALETTE_BYTES] = {};
  for (int i = 0; i < 64; i++) {
    palette[3 * i] = uint8_t(i / 8);
    palette[3 * i + 1] = uint8_t(i / 6);
    palette[3 * i + 2] = uint8_t(8 + i / 3);
  }
  for (int y = 0; y < SCREEN_HEIGHT; y++)
    for (int x = 0; x < SCREEN_WIDTH; x++) back_buffer[y * SCREEN_WIDTH + x] = uint8_t(40 - y / 5);
  for (int i = 0; i < 90; i++) {
    unsigned h = unsigned(i) * 2654435761u;
    put_pixel(int(h % 320), int((h >> 12) % 130), uint8_t(50 + (h >> 24) % 14));
  }
  for (int i = 50; i < 64; i++) {
    palette[3 * i] = uint8_t(30 + (i - 50) * 2);
    palette[3 * i + 1] = uint8_t(30 + (i - 50) * 2);
    palette[3 * i + 2] = uint8_t(36 + (i - 50) * 2);
  }

  static CaptionScript terminal;
  caption_prepare(&terminal,
                  "Sonde : liaison établie.|Distance au Soleil : 121 UA.|Le vent solaire "
                  "faiblit, le plasma interstellaire se densifie…");
  caption_draw(&terminal, terminal.line_tick[2] + 50, 1, 14, 24, 36, 5);
  draw_text(14, 8, "TERMINAL", PALETTE_UI_TERMINAL_TYPING, text_style_large);

  static CaptionScript subtitle;
  caption_prepare(&subtitle,
                  "Au-delà du choc terminal, le vent du Soleil ralentit « comme une "
                  "rivière qui rencontre la mer » et se mêle à l'espace entre les étoiles.");
  caption_draw(&subtitle, 300, 0, 0, -1, 0, 0);
  int level = caption_level;

  // The frame's colours as set_scene_palette would make them at full brightness.
  std::memcpy(palette + 3 * PALETTE_UI_FIRST, palette_interface_colours, 3 * PALETTE_UI_COUNT);
  for (int k = 0; k < 3; k++)
    palette[3 * PALETTE_UI_CAPTION_TEXT + k] = uint8_t(palette_interface_colours[k] * level >> 8);

  // Doubled, as the 320 x 200 frame shows on a 4:3 screen at twice the size.
  std::vector<uint8_t> doubled(size_t(SCREEN_BYTES) * 4);
  for (int y = 0; y < 2 * SCREEN_HEIGHT; y++)
    for (int x = 0; x < 2 * SCREEN_WIDTH; x++)
      doubled[size_t(y) * 2 * SCREEN_WIDTH + x] = back_buffer[(y / 2) * SCREEN_WIDTH + x / 2];
  std::string path = dir + "/caption-frame.png";
  if (png_write_indexed(path.c_str(), 2 * SCREEN_WIDTH, 2 * SCREEN_HEIGHT, doubled.data(), palette) != 0) {
    std::fprintf(stderr, "font_sheets: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  const GlyphSet sets[] = {
      {"glyphs-small.png", 8, 8, font_small_glyphs, nullptr},
      {"glyphs-medium.png", 8, 16, font_medium_glyphs, nullptr},
      {"glyphs-large.png", 16, 16, nullptr, font_large_glyphs},
      {"glyphs-title.png", 16, 16, nullptr, font_title_glyphs},
  };
  int failures = 0;
  for (const GlyphSet& set : sets) failures += write_sheet(dir, set);
  failures += write_caption_frame(dir);
  return failures ? 1 : 0;
}
