// stills: renders chosen passes of the show through the real scenes on the simulated clock,
// headless, and writes them as one PNG contact sheet, each picture through its palette as shown
// and labelled with its scene, its elapsed ticks and its pass. A picture is the very frame a
// /REC recording holds at that pass (frame n of the file is pass n).
// Leans on the show on the simulated PC (show/show_headless.h), the 8x8 glyph table and demo_png.
//
// Usage: stills [--data DIR] [--columns N] OUT.png PASS...
// A PASS is a pass of the show from its start (0 .. 24974), or S:E for scene S (1..13) at E
// ticks into it. The pictures are laid out in the order of their passes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/font_glyphs.h"
#include "platform/vga.h"
#include "show/sequencer.h"
#include "show/show_headless.h"
#include "tools/png_write.h"

#ifndef DEMO_DATA_DIR
#define DEMO_DATA_DIR "."
#endif

namespace {

constexpr int TILE_WIDTH = 320;
constexpr int TILE_HEIGHT = 200;
constexpr int LABEL_HEIGHT = 12;  // a band under each picture for its label

struct Sheet {
  int columns, rows;
  int width, height;
  std::vector<uint8_t> rgb;
};

void usage() {
  std::fprintf(stderr,
               "usage: stills [--data DIR] [--columns N] OUT.png PASS...\n"
               "  PASS: a pass of the show from its start, or S:E (scene S, E ticks into it)\n");
}

// A pass from its text; false when it is not one.
bool parse_pass(const char* text, uint32_t* pass) {
  char* end = nullptr;
  unsigned long a = std::strtoul(text, &end, 10);
  if (end == text) return false;
  if (*end == ':') {
    const char* second = end + 1;
    unsigned long e = std::strtoul(second, &end, 10);
    if (end == second || *end || a < 1 || a > unsigned(SCENE_COUNT) ||
        e > scene_timing_of(int(a) - 1).duration)
      return false;
    *pass = show_scene_first_pass(int(a) - 1) + uint32_t(e);
    return true;
  }
  if (*end || a >= show_passes_from(0)) return false;
  *pass = uint32_t(a);
  return true;
}

void put_text(Sheet& sheet, int x, int y, const char* text) {
  for (; *text; text++, x += 8) {
    const uint8_t* rows = font_small_glyphs + uint8_t(*text) * 8;
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++)
        if (rows[r] & (0x80 >> c)) {
          uint8_t* p = &sheet.rgb[(size_t(y + r) * sheet.width + x + c) * 3];
          p[0] = p[1] = p[2] = 220;
        }
  }
}

void put_tile(Sheet& sheet, int index, uint32_t pass, const ShowPass& shown) {
  int x0 = (index % sheet.columns) * TILE_WIDTH;
  int y0 = (index / sheet.columns) * (TILE_HEIGHT + LABEL_HEIGHT);
  for (int y = 0; y < TILE_HEIGHT; y++)
    for (int x = 0; x < TILE_WIDTH; x++) {
      const uint8_t* c = shown.palette + shown.frame[y * TILE_WIDTH + x] * 3;
      uint8_t* p = &sheet.rgb[(size_t(y0 + y) * sheet.width + x0 + x) * 3];
      p[0] = vga_dac_to_8bit(c[0]);
      p[1] = vga_dac_to_8bit(c[1]);
      p[2] = vga_dac_to_8bit(c[2]);
    }
  int scene;
  uint32_t elapsed;
  show_pass_scene(pass, &scene, &elapsed);
  char label[48];
  std::snprintf(label, sizeof label, "scene %d  +%u  pass %u", scene + 1, unsigned(elapsed), unsigned(pass));
  put_text(sheet, x0 + 4, y0 + TILE_HEIGHT + 2, label);
}

}  // namespace

int main(int argc, char** argv) {
  const char* data_dir = DEMO_DATA_DIR;
  int columns = 4;
  int at = 1;
  for (; at < argc && argv[at][0] == '-' && argv[at][1] == '-'; at++) {
    if (!std::strcmp(argv[at], "--data") && at + 1 < argc) {
      data_dir = argv[++at];
    } else if (!std::strcmp(argv[at], "--columns") && at + 1 < argc) {
      columns = std::atoi(argv[++at]);
      if (columns < 1) columns = 1;
    } else {
      usage();
      return 2;
    }
  }
  if (argc - at < 2) {
    usage();
    return 2;
  }
  const char* out = argv[at++];
  std::vector<uint32_t> passes;
  for (; at < argc; at++) {
    uint32_t pass;
    if (!parse_pass(argv[at], &pass)) {
      std::fprintf(stderr, "stills: '%s' is not a pass of the show\n", argv[at]);
      return 2;
    }
    passes.push_back(pass);
  }
  std::sort(passes.begin(), passes.end());

  Sheet sheet;
  sheet.columns = std::min(columns, int(passes.size()));
  sheet.rows = (int(passes.size()) + sheet.columns - 1) / sheet.columns;
  sheet.width = sheet.columns * TILE_WIDTH;
  sheet.height = sheet.rows * (TILE_HEIGHT + LABEL_HEIGHT);
  sheet.rgb.assign(size_t(sheet.width) * sheet.height * 3, 24);

  if (!show_headless_open(data_dir, show_headless_config())) {
    std::fprintf(stderr, "stills: cannot start the show\n");
    return 1;
  }
  size_t next = 0;
  ShowPass shown;
  for (uint32_t pass = 0; next < passes.size(); pass++) {
    if (!show_pass(&shown)) break;
    while (next < passes.size() && passes[next] == pass) put_tile(sheet, int(next++), pass, shown);
  }
  show_headless_close();
  if (next < passes.size()) {
    std::fprintf(stderr, "stills: the show ended before pass %u\n", unsigned(passes[next]));
    return 1;
  }
  if (png_write_rgb(out, sheet.width, sheet.height, sheet.rgb.data()) != 0) {
    std::fprintf(stderr, "stills: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
