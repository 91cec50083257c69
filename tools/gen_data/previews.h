// PNG previews of the generated pictures, enlarged, for the README: the
// sprite sheet and the Sun through their palettes, the glyph sheet through
// the ramp the oxygen scene maps it onto. Written with demo_png.
#pragma once

#include "tools/gen_data/gen_common.h"
#include "tools/gen_data/raster.h"

#include <string>

// 0 on success. Transparent pixels (key) are shown as a dark checkerboard.
int preview_write_keyed(const std::string& path, const Canvas& picture, const GenPalette& palette, int key,
                        int scale);
int preview_write(const std::string& path, const Canvas& picture, const GenPalette& palette, int scale);
