// Tiled planes of power-of-two textures drawn in blocks of 4x4 screen pixels, for rotated or
// zoomed views. The texels a block shows lie in a few texture rows of at most 16 texels, so
// each of those rows is read once with a 16-byte load and every pixel picks its texel with a
// byte shuffle, instead of one load per pixel. The texel each pixel takes is exactly the one of
// the 16.16 screen mapping: whether a pixel's fractional offset carries into the next texel is
// decided by a 16-bit compare against thresholds worked out once per draw.
#pragma once

#include <cstdint>

struct Texture;

// Draws rows [0, rows & ~3) and columns [0, count & ~7) of a clip rectangle whose top-left
// pixel is dst (back-buffer stride), every texel drawn (no key). (u, v) is the 16.16 texture
// point of that first pixel, any value (the texture repeats on both axes); each pixel to the
// right steps (du, dv), each row down (su, sv). Returns the rows drawn, a multiple of 4, or 0
// when the method does not suit: sizes not powers of two, narrower than 16 texels or wider
// than 16384, a block's texels spread over more than 16 columns or 8 rows (steps longer than
// about 1.4 texels), or a processor without AVX2 and BMI2.
int32_t texture_draw_tiled_blocks(const Texture* texture, uint8_t* dst, uint32_t u, uint32_t v, int32_t du,
                                  int32_t dv, int32_t su, int32_t sv, int32_t count, int32_t rows);
