// The shared sprite sheet "images\choc.raw" and its palette "images\choc.pal": its size, its
// colours and its named cells, the one table from which the generator (tools/gen_data) draws
// the cells, the scenes cut them and the tests check them. Colour 0 is the transparent key;
// every sprite colour lies in entries SHEET_FIRST_COLOUR..SHEET_LAST_COLOUR.
#pragma once

constexpr int SHEET_WIDTH = 256;
constexpr int SHEET_HEIGHT = 32;
constexpr int SHEET_FIRST_COLOUR = 160;
constexpr int SHEET_LAST_COLOUR = 239;

// The cells by name; the frames of an animation follow each other (SHEET_DROP_1 + n).
enum SheetCellName : int {
  SHEET_PROBE_1,  // the probe, 32 x 32, in two frames
  SHEET_PROBE_2,
  SHEET_FAR_PROBE_1,  // a far probe, 16 x 32, in two frames
  SHEET_FAR_PROBE_2,
  SHEET_DROP_1,  // a falling drop, 8 x 8, four frames
  SHEET_DROP_2,
  SHEET_DROP_3,
  SHEET_DROP_4,
  SHEET_SPLASH_1,  // its splash on the ground, 8 x 8, four frames
  SHEET_SPLASH_2,
  SHEET_SPLASH_3,
  SHEET_SPLASH_4,
  SHEET_COMET_1,  // a comet's head, 8 x 8, four frames
  SHEET_COMET_2,
  SHEET_COMET_3,
  SHEET_COMET_4,
  SHEET_EARTH,  // the four objects, 32 x 32 each, side by side
  SHEET_GOLDEN_RECORD,
  SHEET_RINGED_PLANET,
  SHEET_MOON,
  SHEET_CELL_COUNT
};

struct SheetCell {
  const char* what;
  int x, y, width, height;
};

inline constexpr SheetCell SHEET_CELLS[SHEET_CELL_COUNT] = {
    {"probe frame 1", 0, 0, 32, 32},   {"probe frame 2", 32, 0, 32, 32}, {"far probe 1", 64, 0, 16, 32},
    {"far probe 2", 80, 0, 16, 32},    {"drop 1", 96, 0, 8, 8},          {"drop 2", 104, 0, 8, 8},
    {"drop 3", 112, 0, 8, 8},          {"drop 4", 120, 0, 8, 8},         {"splash 1", 96, 8, 8, 8},
    {"splash 2", 104, 8, 8, 8},        {"splash 3", 112, 8, 8, 8},       {"splash 4", 120, 8, 8, 8},
    {"comet head 1", 96, 16, 8, 8},    {"comet head 2", 104, 16, 8, 8},  {"comet head 3", 112, 16, 8, 8},
    {"comet head 4", 120, 16, 8, 8},   {"Earth", 128, 0, 32, 32},        {"golden record", 160, 0, 32, 32},
    {"ringed planet", 192, 0, 32, 32}, {"moon", 224, 0, 32, 32},
};
