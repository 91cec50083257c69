// The shared sprite sheet "images\choc.raw" and its palette "images\choc.pal", drawn cell by
// cell into the sheet's own table of cells (scenes/sprite_sheet.h): colour 0 is the
// transparent key and every sprite colour lies in the sheet's range of entries.
#pragma once

#include "scenes/sprite_sheet.h"
#include "tools/gen_data/gen_common.h"
#include "tools/gen_data/raster.h"

void sprites_render(Canvas& sheet, GenPalette& palette);
