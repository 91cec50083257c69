// The Sun picture "images\soleil.raw" (320 x 200) and "images\soleil.pal":
// drawn with entries 64..223 only. 64..191 is one ramp from black to white
// heat (so shifting it up by 14 entries brightens everything, as the scene's
// second palette does); 192..207 and 208..223 are two 16-colour bands that
// the scene rotates: bright surface filaments and the glowing limb with its
// prominences. The disc is centred at (160, 100), its rim at radius 82.
#pragma once

#include "tools/gen_data/gen_common.h"
#include "tools/gen_data/raster.h"

constexpr int SUN_WIDTH = 320;
constexpr int SUN_HEIGHT = 200;
constexpr int SUN_CENTRE_X = 160;
constexpr int SUN_CENTRE_Y = 100;
constexpr int SUN_RADIUS = 82;
constexpr int SUN_RAMP_FIRST = 64;  // 64..191: black to white heat
constexpr int SUN_RAMP_COUNT = 128;
constexpr int SUN_BAND1_FIRST = 192;  // surface filaments, cycled
constexpr int SUN_BAND2_FIRST = 208;  // limb and prominences, cycled
constexpr int SUN_BAND_COUNT = 16;

void sun_render(Canvas& picture, GenPalette& palette);
