// The glyph sheet "font2\font.raw": 320 x 192 pixels, 32 x 32 cells in 10
// columns for the codes 32..91 (space to '['), transparent value 127. Each
// glyph is a lit tube drawn in graded shades 1..126 (dark rims, bright
// highlights), which bitmapfont_recolor spreads over a palette ramp.
#pragma once

#include "tools/gen_data/raster.h"

constexpr int GLYPH_SHEET_WIDTH = 320;
constexpr int GLYPH_SHEET_HEIGHT = 192;
constexpr int GLYPH_CELL = 32;
constexpr int GLYPH_COLUMNS = 10;
constexpr int GLYPH_FIRST_CODE = 32;
constexpr int GLYPH_LAST_CODE = 91;
constexpr int GLYPH_TRANSPARENT = 127;
constexpr int GLYPH_DARKEST = 1;
constexpr int GLYPH_BRIGHTEST = 126;

void glyphs_render(Canvas& sheet);
