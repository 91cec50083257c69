// Textures: creating, loading and freeing them, their wrap mode, the coverage table of keyed
// overlays, and the texel a coordinate reads under the wrap mode. The drawers are in
// engine/texture_draw.cpp with their rows (engine/texture_tiled.cpp, engine/texture_keyed.cpp).
// Per pixel they use only integer adds and shifts: clipping against the texture is solved once
// per row (span_limit), tiled planes take one wrap correction per tile crossing, and keyed
// overlays consult the coverage table per 32-pixel chunk.
#include "engine/texture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/pump.h"
#include "platform/pc.h"

int texture_create(Texture* texture, int32_t width, int32_t height) {
  texture_wrap_pixels(texture, nullptr, width, height);
  // 16.16 coordinates hold at most 32767 texels per axis.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return 1;
  texture->pixels = (uint8_t*)std::calloc((size_t)width * (size_t)height, 1);
  if (!texture->pixels) return 1;
  texture->owns_pixels = 1;
  return 0;
}

int texture_load(Texture* texture, const char* path, int32_t width, int32_t height) {
  if (texture_create(texture, width, height) != 0) return 1;
  FILE* f = dos_fopen(path, "rb");
  if (!f) {
    texture_free(texture);
    return 2;
  }
  size_t want = (size_t)width * (size_t)height;
  size_t got = std::fread(texture->pixels, 1, want, f);
  std::fclose(f);
  if (got != want) {
    texture_free(texture);
    return 3;
  }
  return 0;
}

void texture_wrap_pixels(Texture* texture, uint8_t* pixels, int32_t width, int32_t height) {
  texture->pixels = pixels;
  texture->width = width;
  texture->height = height;
  texture->wrap_mode = TEXTURE_WRAP_BORDER;
  texture->border = 0;
  texture->owns_pixels = 0;
  texture->coverage = nullptr;
  texture->coverage_key = -1;
}

void texture_free(Texture* texture) {
  if (texture->owns_pixels) std::free(texture->pixels);
  std::free(texture->coverage);
  texture->pixels = nullptr;
  texture->owns_pixels = 0;
  texture->coverage = nullptr;
  texture->coverage_key = -1;
}

void texture_set_wrap(Texture* texture, uint32_t mode, int32_t border) {
  texture->wrap_mode = mode;
  texture->border = border;
}

int texture_build_coverage(Texture* texture, int32_t key) {
  std::free(texture->coverage);
  texture->coverage = nullptr;
  texture->coverage_key = -1;
  if (!texture->pixels || key < 0) return 0;
  int32_t cw = (texture->width + 7) >> TEXTURE_CELL_SHIFT;
  int32_t ch = (texture->height + 7) >> TEXTURE_CELL_SHIFT;
  int32_t stride = cw + 1;
  int32_t* t = (int32_t*)std::calloc((size_t)(ch + 1) * (size_t)stride, sizeof(int32_t));
  if (!t) return 1;
  uint8_t k = (uint8_t)key;
  for (int32_t y = 0; y < texture->height; y++) {
    const uint8_t* row = texture->pixels + (size_t)y * texture->width;
    int32_t* cells = t + (size_t)((y >> TEXTURE_CELL_SHIFT) + 1) * stride + 1;
    for (int32_t x = 0; x < texture->width; x++) cells[x >> TEXTURE_CELL_SHIFT] += row[x] != k;
    if ((y & 31) == 31) engine_pump();
  }
  for (int32_t j = 1; j <= ch; j++) {
    int32_t run = 0;
    for (int32_t i = 1; i <= cw; i++) {
      run += t[j * stride + i];
      t[j * stride + i] = run + t[(j - 1) * stride + i];
    }
  }
  texture->coverage = t;
  texture->coverage_key = key;
  return 0;
}

int32_t wrap_index(int32_t v, int32_t n) {
  int32_t r = v % n;
  return r < 0 ? r + n : r;
}

int32_t clamp_index(int32_t v, int32_t n) {
  if (v < 0) return 0;
  if (v >= n) return n - 1;
  return v;
}

int32_t texture_sample(const Texture* texture, int32_t x, int32_t y, int keyed) {
  int32_t w = texture->width, h = texture->height;
  const uint32_t mode = texture->wrap_mode;
  if (wrap_sampled(mode)) {
    x = wrap_axis(x, w, wrap_repeats_x(mode));
    y = wrap_axis(y, h, wrap_repeats_y(mode));
  } else if ((uint32_t)x >= (uint32_t)w || (uint32_t)y >= (uint32_t)h) {
    // Border mode: the texel itself inside, the border (or nothing when keyed) outside.
    return keyed ? -1 : texture->border;
  }
  if (!texture->pixels) return keyed ? -1 : texture->border;
  return texture->pixels[(size_t)y * w + x];
}

void span_limit(int32_t u, int32_t du, int32_t extent, int32_t count, int32_t* first, int32_t* end) {
  // 64-bit so that positions far outside the texture cannot overflow the differences.
  int64_t from, to;
  int64_t uu = u, ext = extent;
  if (du == 0) {
    bool inside = uu >= 0 && uu < ext;
    from = 0;
    to = inside ? count : 0;
  } else if (du > 0) {
    from = uu < 0 ? (du - uu - 1) / du : 0;
    to = ext - uu > 0 ? (ext - uu + du - 1) / du : 0;
  } else {
    int64_t m = -(int64_t)du;
    from = uu >= ext ? (uu - ext) / m + 1 : 0;
    to = uu >= 0 ? uu / m + 1 : 0;
  }
  if (to > count) to = count;
  if (from > *first) *first = (int32_t)std::min<int64_t>(from, INT32_MAX);
  if (to < *end) *end = (int32_t)to;
}
