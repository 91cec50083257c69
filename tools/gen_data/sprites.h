// The shared sprite sheet "images\choc.raw" (256 x 32) and its palette
// "images\choc.pal": colour 0 is the transparent key and every sprite colour
// lies in entries 160..239.
#pragma once

#include "tools/gen_data/gen_common.h"
#include "tools/gen_data/raster.h"

constexpr int SHEET_WIDTH = 256;
constexpr int SHEET_HEIGHT = 32;
constexpr int SHEET_FIRST_COLOUR = 160;
constexpr int SHEET_LAST_COLOUR = 239;

// A cell that the scenes cut from the sheet.
struct SheetCell {
  const char* what;
  int x, y, width, height;
};

// The probe's two frames, the two far probes, four drops, four splashes,
// four comet heads and the four objects from x = 128.
constexpr SheetCell SHEET_CELLS[] = {
    {"probe frame 1", 0, 0, 32, 32},   {"probe frame 2", 32, 0, 32, 32}, {"far probe 1", 64, 0, 16, 32},
    {"far probe 2", 80, 0, 16, 32},    {"drop 1", 96, 0, 8, 8},          {"drop 2", 104, 0, 8, 8},
    {"drop 3", 112, 0, 8, 8},          {"drop 4", 120, 0, 8, 8},         {"splash 1", 96, 8, 8, 8},
    {"splash 2", 104, 8, 8, 8},        {"splash 3", 112, 8, 8, 8},       {"splash 4", 120, 8, 8, 8},
    {"comet head 1", 96, 16, 8, 8},    {"comet head 2", 104, 16, 8, 8},  {"comet head 3", 112, 16, 8, 8},
    {"comet head 4", 120, 16, 8, 8},   {"Earth", 128, 0, 32, 32},        {"golden record", 160, 0, 32, 32},
    {"ringed planet", 192, 0, 32, 32}, {"moon", 224, 0, 32, 32},
};

void sprites_render(Canvas& sheet, GenPalette& palette);
