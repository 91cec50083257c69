// 8-bit indexed textures and the two texture-mapping drawers that fill a camera's clip
// rectangle of the back buffer (core/present.h): rotated, zoomed and scrolled, one span per
// row in 16.16 fixed point, with five wrap modes, an optional transparent key and a coverage
// table (summed area of non-key texels per 8x8 cell) that lets keyed overlays skip or blindly
// copy 32-pixel chunks. Long loops give the mixer a turn (engine/pump.h).
#pragma once

#include <cstdint>

struct Camera;

enum TextureWrap : uint32_t {
  TEXTURE_WRAP_BORDER = 0,    // border colour outside
  TEXTURE_WRAP_CLAMP = 1,     // edge texels repeated
  TEXTURE_WRAP_REPEAT = 2,    // tiled on both axes
  TEXTURE_WRAP_REPEAT_X = 3,  // tiled across, clamped down
  TEXTURE_WRAP_REPEAT_Y = 4,  // clamped across, tiled down
};

constexpr int TEXTURE_CELL_SHIFT = 3;  // coverage cells of 8x8 texels

struct Texture {
  uint8_t* pixels;        // width * height palette indices, row stride = width
  int32_t width, height;  // texels
  uint32_t wrap_mode;     // TextureWrap; anything above 4 behaves as the border mode
  int32_t border;         // colour outside the texture in the border mode
  int owns_pixels;        // 1 when texture_free frees the pixels
  int32_t* coverage;      // (ch + 1) x (cw + 1) summed-area counts, or null
  int32_t coverage_key;   // key the table counts against; -1 when there is none
};

int texture_create(Texture* texture, int32_t width, int32_t height);  // 0, or 1 no memory
// 0; 1 no memory; 2 cannot open; 3 short file (2 and 3 leave the texture freed).
int texture_load(Texture* texture, const char* path, int32_t width, int32_t height);
void texture_wrap_pixels(Texture* texture, uint8_t* pixels, int32_t width, int32_t height);
void texture_free(Texture* texture);
void texture_set_wrap(Texture* texture, uint32_t mode, int32_t border);
int texture_build_coverage(Texture* texture, int32_t key);  // 0, or 1 no memory
// The texel at (x, y) after the wrap mode; outside the texture in the border mode (and any mode
// above 4) -1 when keyed, else the border colour.
int32_t texture_sample(const Texture* texture, int32_t x, int32_t y, int keyed);

// key -1 draws every texel; 0..255 leaves the back buffer alone where the texel is the key;
// a key above 255 matches no texel (but, being a key, still leaves the border mode's outside alone).
void draw_texture_rotozoom(const Camera* camera, const Texture* texture, int32_t parallax, int32_t key);
// Draws only into back-buffer pixels of the clip rectangle that hold colour 0.
void draw_texture_under(const Camera* camera, const Texture* texture, int32_t parallax);

int32_t wrap_index(int32_t v, int32_t n);   // v mod n in 0..n-1, negative v too
int32_t clamp_index(int32_t v, int32_t n);  // 0..n-1
// The wrap modes that take every pixel from a texel (1..4), and which of their axes repeat;
// an axis that does not repeat is clamped.
inline bool wrap_sampled(uint32_t mode) {
  return mode >= TEXTURE_WRAP_CLAMP && mode <= TEXTURE_WRAP_REPEAT_Y;
}
inline bool wrap_repeats_x(uint32_t mode) {
  return mode == TEXTURE_WRAP_REPEAT || mode == TEXTURE_WRAP_REPEAT_X;
}
inline bool wrap_repeats_y(uint32_t mode) {
  return mode == TEXTURE_WRAP_REPEAT || mode == TEXTURE_WRAP_REPEAT_Y;
}
// A texel index on one axis of a sampled mode: tiled, or clamped to the edge.
inline int32_t wrap_axis(int32_t v, int32_t n, bool repeats) {
  return repeats ? wrap_index(v, n) : clamp_index(v, n);
}

// Narrows [first, end) to the pixels i < count whose u + i * du (16.16) lies in 0..extent-1.
void span_limit(int32_t u, int32_t du, int32_t extent, int32_t count, int32_t* first, int32_t* end);
// One run of the second drawer: n pixels from (u, v) stepping (du, dv), no key.
void draw_texture_span(const Texture* texture, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
                       int32_t n, int tiled);
