// stills: renders chosen passes of the show through the real scenes on the simulated clock,
// headless, and writes them as one PNG contact sheet, each picture through its palette as shown
// and labelled with its scene, its elapsed ticks and its pass, as the pass gives them. A
// picture is the very frame a /REC recording holds at that pass (frame n of the file is pass n).
// Leans on the show on the simulated PC (show/show_headless.h), the 8x8 glyph table and demo_png.
//
// Usage: stills [--data DIR] [--columns N] [--scene-stills] OUT.png [PASS...]
// (the options anywhere). A PASS is a pass of the show from its start, or S:E for scene S at E
// ticks into it; --scene-stills adds the stills every scene's definition names (the README's
// contact sheet). The pictures are laid out in the order of their passes. OUT is taken from
// the caller's folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/font_glyphs.h"
#include "platform/vga.h"
#include "show/show_headless.h"
#include "tools/png_write.h"

#ifndef DEMO_DATA_DIR
#define DEMO_DATA_DIR "."
#endif

namespace {

constexpr int TILE_WIDTH = 320;
constexpr int TILE_HEIGHT = 200;
constexpr int LABEL_HEIGHT = 12;  // a band under each picture for its label

// One picture asked for: a pass of the show, or a scene at its elapsed ticks; then, once the
// show has run to it, the pass it was, as the pass tells it, and its colours.
struct Still {
  bool by_scene;
  uint32_t pass;  // asked for (by pass) and then found
  int scene;      // asked for (by scene) and then found
  uint32_t elapsed;
  bool found;
  std::vector<uint8_t> rgb;  // TILE_WIDTH x TILE_HEIGHT
};

void usage() {
  std::fprintf(stderr,
               "usage: stills [--data DIR] [--columns N] [--scene-stills] OUT.png [PASS...]\n"
               "  PASS: a pass of the show from its start, or S:E (scene S, E ticks into it)\n"
               "  --scene-stills: the stills every scene names (the README's contact sheet)\n");
}

// A still from its text; false when it names no pass of the show.
bool parse_still(const char* text, Still* still) {
  *still = Still{};
  char* end = nullptr;
  unsigned long a = std::strtoul(text, &end, 10);
  if (end == text) return false;
  if (*end == ':') {
    const char* second = end + 1;
    unsigned long e = std::strtoul(second, &end, 10);
    if (end == second || *end || a < 1 || a > unsigned(SCENE_COUNT) ||
        e > scene_order[a - 1]->timing.duration)
      return false;
    still->by_scene = true;
    still->scene = int(a) - 1;
    still->elapsed = uint32_t(e);
    return true;
  }
  if (*end || a >= show_passes_from(0)) return false;
  still->pass = uint32_t(a);
  return true;
}

// Whether the pass just run is the one the still asks for.
bool wanted(const Still& still, uint32_t pass, const ShowPass& shown) {
  if (still.found) return false;
  if (still.by_scene) return shown.scene == still.scene && shown.elapsed == still.elapsed;
  return pass == still.pass;
}

void take(Still* still, uint32_t pass, const ShowPass& shown) {
  still->found = true;
  still->pass = pass;
  still->scene = shown.scene;
  still->elapsed = shown.elapsed;
  still->rgb.resize(size_t(TILE_WIDTH) * TILE_HEIGHT * 3);
  for (int i = 0; i < TILE_WIDTH * TILE_HEIGHT; i++) {
    const uint8_t* c = shown.palette + shown.frame[i] * 3;
    for (int k = 0; k < 3; k++) still->rgb[size_t(i) * 3 + k] = vga_dac_to_8bit(c[k]);
  }
}

struct Sheet {
  int columns, rows;
  int width, height;
  std::vector<uint8_t> rgb;
};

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

void put_tile(Sheet& sheet, int index, const Still& still) {
  int x0 = (index % sheet.columns) * TILE_WIDTH;
  int y0 = (index / sheet.columns) * (TILE_HEIGHT + LABEL_HEIGHT);
  for (int y = 0; y < TILE_HEIGHT; y++)
    std::memcpy(&sheet.rgb[(size_t(y0 + y) * sheet.width + x0) * 3], &still.rgb[size_t(y) * TILE_WIDTH * 3],
                size_t(TILE_WIDTH) * 3);
  char label[48];
  std::snprintf(label, sizeof label, "scene %d  +%u  pass %u", still.scene + 1, unsigned(still.elapsed),
                unsigned(still.pass));
  put_text(sheet, x0 + 4, y0 + TILE_HEIGHT + 2, label);
}

}  // namespace

int main(int argc, char** argv) {
  const char* data_dir = DEMO_DATA_DIR;
  int columns = 4;
  const char* out = nullptr;
  std::vector<Still> stills;
  for (int at = 1; at < argc; at++) {
    const char* arg = argv[at];
    if (!std::strcmp(arg, "--data") && at + 1 < argc) {
      data_dir = argv[++at];
    } else if (!std::strcmp(arg, "--columns") && at + 1 < argc) {
      columns = std::max(1, std::atoi(argv[++at]));
    } else if (!std::strcmp(arg, "--scene-stills")) {
      for (int s = 0; s < SCENE_COUNT; s++)
        for (int k = 0; k < scene_order[s]->still_count; k++) {
          Still still{};
          still.by_scene = true;
          still.scene = s;
          still.elapsed = scene_order[s]->stills[k];
          stills.push_back(still);
        }
    } else if (arg[0] == '-' && arg[1] == '-') {
      usage();
      return 2;
    } else if (!out) {
      out = arg;
    } else {
      Still still;
      if (!parse_still(arg, &still)) {
        std::fprintf(stderr, "stills: '%s' is not a pass of the show\n", arg);
        return 2;
      }
      stills.push_back(still);
    }
  }
  if (!out || stills.empty()) {
    usage();
    return 2;
  }
  // The show runs in its data folder: the sheet goes where the caller said, from the caller's.
  std::error_code error;
  const std::string out_path = std::filesystem::absolute(out, error).string();
  if (error) {
    std::fprintf(stderr, "stills: cannot write %s\n", out);
    return 1;
  }

  if (!show_headless_open(data_dir, show_headless_config())) {
    std::fprintf(stderr, "stills: cannot start the show\n");
    return 1;
  }
  size_t left = stills.size();
  ShowPass shown;
  for (uint32_t pass = 0; left > 0 && show_pass(&shown); pass++)
    for (Still& still : stills)
      if (wanted(still, pass, shown)) {
        take(&still, pass, shown);
        left--;
      }
  show_headless_close();
  if (left > 0) {
    std::fprintf(stderr, "stills: the show ended before every pass asked for\n");
    return 1;
  }
  std::stable_sort(stills.begin(), stills.end(),
                   [](const Still& a, const Still& b) { return a.pass < b.pass; });

  Sheet sheet;
  sheet.columns = std::min(columns, int(stills.size()));
  sheet.rows = (int(stills.size()) + sheet.columns - 1) / sheet.columns;
  sheet.width = sheet.columns * TILE_WIDTH;
  sheet.height = sheet.rows * (TILE_HEIGHT + LABEL_HEIGHT);
  sheet.rgb.assign(size_t(sheet.width) * sheet.height * 3, 24);
  for (size_t i = 0; i < stills.size(); i++) put_tile(sheet, int(i), stills[i]);
  if (png_write_rgb(out_path.c_str(), sheet.width, sheet.height, sheet.rgb.data()) != 0) {
    std::fprintf(stderr, "stills: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
