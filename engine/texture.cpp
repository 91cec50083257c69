// Textures and the texture-mapping drawers. Per pixel only integer adds and shifts: clipping
// against the texture is solved once per row (span_limit), tiled planes take one wrap
// correction per tile crossing, and keyed overlays consult the coverage table per 32-pixel
// chunk. Leans on the camera's screen mapping (engine/camera.h), sine_table_1024, the back
// buffer (core/present.h) and the pump hook (engine/pump.h).
#include "engine/texture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/present.h"
#include "engine/camera.h"
#include "engine/pump.h"
#include "engine/texture_blocks.h"
#include "platform/pc.h"

constexpr int32_t FIX_ONE = 1 << 16;  // 16.16
constexpr int32_t CHUNK = 32;         // pixels per coverage lookup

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
  switch (texture->wrap_mode) {
    case TEXTURE_WRAP_CLAMP:
      x = clamp_index(x, w);
      y = clamp_index(y, h);
      break;
    case TEXTURE_WRAP_REPEAT:
      x = wrap_index(x, w);
      y = wrap_index(y, h);
      break;
    case TEXTURE_WRAP_REPEAT_X:
      x = wrap_index(x, w);
      y = clamp_index(y, h);
      break;
    case TEXTURE_WRAP_REPEAT_Y:
      x = clamp_index(x, w);
      y = wrap_index(y, h);
      break;
    default:
      // Border mode: the texel itself inside, the border (or nothing when keyed) outside.
      if ((uint32_t)x >= (uint32_t)w || (uint32_t)y >= (uint32_t)h) return keyed ? -1 : texture->border;
      break;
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

// n texels from (u, v) stepping (du, dv); all inside the texture. KEYED skips the key.
template <bool KEYED>
static inline void draw_run(uint8_t* dst, const uint8_t* pixels, int32_t width, int32_t u, int32_t v,
                            int32_t du, int32_t dv, int32_t n, uint8_t key) {
  if (dv == 0) {
    const uint8_t* row = pixels + (size_t)(v >> 16) * width;
    if (du == FIX_ONE) {  // one texel per pixel: a straight copy of the row
      const uint8_t* src = row + (u >> 16);
      if (!KEYED) {
        std::memcpy(dst, src, (size_t)n);
      } else {
        int32_t i = 0;
#ifdef __SSE2__
        const __m128i k = _mm_set1_epi8((char)key);
        for (; i + 16 <= n; i += 16) {
          __m128i t = _mm_loadu_si128((const __m128i*)(src + i));
          __m128i old = _mm_loadu_si128((const __m128i*)(dst + i));
          __m128i is_key = _mm_cmpeq_epi8(t, k);
          _mm_storeu_si128((__m128i*)(dst + i),
                           _mm_or_si128(_mm_and_si128(is_key, old), _mm_andnot_si128(is_key, t)));
        }
#endif
        for (; i < n; i++) dst[i] = src[i] == key ? dst[i] : src[i];
      }
      return;
    }
    for (int32_t i = 0; i < n; i++) {
      uint8_t c = row[u >> 16];
      // Keyed pixels are rewritten with their old value: no branch on the picture.
      dst[i] = KEYED && c == key ? dst[i] : c;
      u += du;
    }
    return;
  }
  for (int32_t i = 0; i < n; i++) {
    uint8_t c = pixels[(size_t)(v >> 16) * width + (u >> 16)];
    dst[i] = KEYED && c == key ? dst[i] : c;
    u += du;
    v += dv;
  }
}

#if defined(__x86_64__)
#define TEXTURE_HAVE_AVX2 1
// Eight texels from eight texel indices, drawn at dst. The indices leave the vector register
// two at a time through 64-bit moves (no trip through memory: loads and stores are what limits
// these loops), each texel is read with one byte load; unkeyed, each pixel is one byte store,
// keyed, the eight are gathered into a word and blended with the old pixels.
template <bool KEYED>
__attribute__((target("avx2"))) static inline void put8_avx2(uint8_t* dst, const uint8_t* pixels, __m256i idx,
                                                             __m128i key) {
  __m128i lo = _mm256_castsi256_si128(idx), hi = _mm256_extracti128_si256(idx, 1);
  uint64_t a = (uint64_t)_mm_cvtsi128_si64(lo), b = (uint64_t)_mm_extract_epi64(lo, 1);
  uint64_t c = (uint64_t)_mm_cvtsi128_si64(hi), d = (uint64_t)_mm_extract_epi64(hi, 1);
  if (!KEYED) {
    dst[0] = pixels[(uint32_t)a];
    dst[1] = pixels[a >> 32];
    dst[2] = pixels[(uint32_t)b];
    dst[3] = pixels[b >> 32];
    dst[4] = pixels[(uint32_t)c];
    dst[5] = pixels[c >> 32];
    dst[6] = pixels[(uint32_t)d];
    dst[7] = pixels[d >> 32];
    return;
  }
  uint64_t t = (uint64_t)pixels[(uint32_t)a] | (uint64_t)pixels[a >> 32] << 8 |
               (uint64_t)pixels[(uint32_t)b] << 16 | (uint64_t)pixels[b >> 32] << 24 |
               (uint64_t)pixels[(uint32_t)c] << 32 | (uint64_t)pixels[c >> 32] << 40 |
               (uint64_t)pixels[(uint32_t)d] << 48 | (uint64_t)pixels[d >> 32] << 56;
  __m128i texels = _mm_cvtsi64_si128((long long)t);
  __m128i old = _mm_loadl_epi64((const __m128i*)dst);
  __m128i is_key = _mm_cmpeq_epi8(texels, key);
  _mm_storel_epi64((__m128i*)dst, _mm_or_si128(_mm_and_si128(is_key, old), _mm_andnot_si128(is_key, texels)));
}

// Eight texels per step: the indices are computed eight at a time with AVX2, the texels read
// one byte each (hardware gathers are slower on the machines we measured). Returns the pixels
// done, a multiple of 8; the caller finishes the rest.
template <bool KEYED>
__attribute__((target("avx2"))) static int32_t run8_avx2(uint8_t* dst, const uint8_t* pixels, int32_t width,
                                                         int32_t u, int32_t v, int32_t du, int32_t dv,
                                                         int32_t n, uint8_t key) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du)));
  __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv)));
  const __m256i step_u = _mm256_set1_epi32((int32_t)((uint32_t)du * 8u));
  const __m256i step_v = _mm256_set1_epi32((int32_t)((uint32_t)dv * 8u));
  const __m256i w = _mm256_set1_epi32(width);
  const __m128i k = _mm_set1_epi8((char)key);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i idx =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vv, 16), w), _mm256_srai_epi32(uu, 16));
    put8_avx2<KEYED>(dst + i, pixels, idx, k);
    uu = _mm256_add_epi32(uu, step_u);
    vv = _mm256_add_epi32(vv, step_v);
  }
  return i;
}

// Lanes at most one extent outside [0, extent) brought back into it.
__attribute__((target("avx2"))) static inline __m256i into_tile(__m256i x, __m256i extent, __m256i last) {
  x = _mm256_sub_epi32(x, _mm256_and_si256(_mm256_cmpgt_epi32(x, last), extent));
  return _mm256_add_epi32(x, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), x), extent));
}

// The tiled row eight pixels at a time, each lane kept inside the tile by one correction per
// step (callers ensure 8 steps move less than a tile and W, H <= 2^30). Returns the pixels
// done, a multiple of 8.
template <bool KEYED>
__attribute__((target("avx2"))) static int32_t tiled8_avx2(uint8_t* dst, const uint8_t* pixels, int32_t width,
                                                           int32_t W, int32_t H, int32_t u, int32_t v,
                                                           int32_t du, int32_t dv, int32_t n, uint8_t key) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i wv = _mm256_set1_epi32(W), hv = _mm256_set1_epi32(H);
  const __m256i wlast = _mm256_set1_epi32(W - 1), hlast = _mm256_set1_epi32(H - 1);
  __m256i uu = into_tile(
      _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du))), wv, wlast);
  __m256i vv = into_tile(
      _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv))), hv, hlast);
  const __m256i step_u = _mm256_set1_epi32(du * 8), step_v = _mm256_set1_epi32(dv * 8);
  const __m256i w = _mm256_set1_epi32(width);
  const __m128i k = _mm_set1_epi8((char)key);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i idx =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vv, 16), w), _mm256_srai_epi32(uu, 16));
    put8_avx2<KEYED>(dst + i, pixels, idx, k);
    uu = into_tile(_mm256_add_epi32(uu, step_u), wv, wlast);
    vv = into_tile(_mm256_add_epi32(vv, step_v), hv, hlast);
  }
  return i;
}

// The tiled row for power-of-two sizes: a mask wraps any coordinate, so the lanes run freely
// and the row offset is a shift. Returns the pixels done, a multiple of 8.
template <bool KEYED>
__attribute__((target("avx2"))) static int32_t tiled8_pow2_avx2(uint8_t* dst, const uint8_t* pixels,
                                                                int32_t width_shift, int32_t W, int32_t H,
                                                                int32_t u, int32_t v, int32_t du, int32_t dv,
                                                                int32_t n, uint8_t key) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du)));
  __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv)));
  const __m256i step_u = _mm256_set1_epi32((int32_t)((uint32_t)du * 8u));
  const __m256i step_v = _mm256_set1_epi32((int32_t)((uint32_t)dv * 8u));
  const __m256i wm = _mm256_set1_epi32(W - 1), hm = _mm256_set1_epi32((H - 1) & ~0xFFFF);
  const __m128i shift = _mm_cvtsi32_si128(16 - width_shift);
  const __m128i k = _mm_set1_epi8((char)key);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Row start: (v >> 16) << width_shift, done as one shift of the masked integer part.
    __m256i row = _mm256_srl_epi32(_mm256_and_si256(vv, hm), shift);
    __m256i idx = _mm256_add_epi32(row, _mm256_srli_epi32(_mm256_and_si256(uu, wm), 16));
    put8_avx2<KEYED>(dst + i, pixels, idx, k);
    uu = _mm256_add_epi32(uu, step_u);
    vv = _mm256_add_epi32(vv, step_v);
  }
  return i;
}

// A keyed run on one texel row (unrotated views) with the coverage table, in groups of eight
// pixels, each classed by the cells its texels span (r0 and r1 the table rows above and below
// the row's cell band): a group over empty cells is skipped, any other is drawn with key
// tests. Groups are finer than the 32-pixel chunks, so a sprite's edge sends fewer pixels
// through the key test; opaque groups are not told apart, as the branch costs more than the
// blend it would save. With du > 0 and the band's mask of non-empty cells (busy, one bit per
// cell) a stretch of empty cells costs one lookup and one division: the next pixel that can
// draw is found from the mask. du > 0 unless NEG. Returns the pixels done (n when nothing is
// left to draw); the caller draws the rest.
template <bool NEG>
__attribute__((target("avx2"))) static int32_t flat_cov8_avx2(uint8_t* dst, const uint8_t* row,
                                                              const int32_t* r0, const int32_t* r1,
                                                              const uint64_t* busy, int32_t busy_words,
                                                              int32_t u, int32_t du, int32_t n, uint8_t key) {
  const __m256i u_lanes =
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(du));
  const __m128i k = _mm_set1_epi8((char)key);
  const int32_t tail = 7 * du;
  int32_t i = 0;
  while (i + 8 <= n) {
    int32_t ub = u + tail;
    int32_t x0 = (NEG ? ub : u) >> 19, x1 = ((NEG ? u : ub) >> 19) + 1;
    int32_t f = (r1[x1] - r0[x1]) - (r1[x0] - r0[x0]);
    if (f == 0) {
      int32_t skip = 8;
      if (!NEG && busy) {
        // Cells x0..x1-1 are empty: on to the first pixel over the next non-empty cell.
        int32_t w = x1 >> 6;
        uint64_t bits = w < busy_words ? busy[w] & (~0ull << (x1 & 63)) : 0;
        while (!bits && ++w < busy_words) bits = busy[w];
        if (!bits) return n;  // only key texels from here to the end of the row
        uint32_t gap = ((uint32_t)(w * 64 + __builtin_ctzll(bits)) << 19) - (uint32_t)u;
        skip = (int32_t)((gap + (uint32_t)du - 1u) / (uint32_t)du);
      }
      i += skip;
      // Wrapping add: past the end of the run the value is never used.
      u = (int32_t)((uint32_t)u + (uint32_t)skip * (uint32_t)du);
      continue;
    }
    __m256i idx = _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(u), u_lanes), 16);
    put8_avx2<true>(dst + i, row, idx, k);
    i += 8;
    u = (int32_t)((uint32_t)u + (uint32_t)du * 8u);
  }
  if (i > n) i = n;  // a jump past the end: the pixels it passed read only key texels
  return i;
}

// A keyed run across texel rows (rotated views) with the coverage table: 32-pixel chunks
// classed by the cells under the texel box of their first and last pixels, those over empty
// cells skipped, the others drawn eight pixels at a time with key tests straight away (no
// merging into runs, no set-up per run). Returns the pixels done, a multiple of 32; the caller
// draws the rest.
__attribute__((target("avx2"))) static int32_t slant_cov_avx2(uint8_t* dst, const uint8_t* pixels,
                                                              int32_t width, const int32_t* cov,
                                                              int32_t stride, int32_t u, int32_t v,
                                                              int32_t du, int32_t dv, int32_t n,
                                                              uint8_t key) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lu = _mm256_mullo_epi32(lane, _mm256_set1_epi32(du));
  const __m256i lv = _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv));
  const __m256i du8 = _mm256_set1_epi32((int32_t)((uint32_t)du * 8u));
  const __m256i dv8 = _mm256_set1_epi32((int32_t)((uint32_t)dv * 8u));
  const __m256i w = _mm256_set1_epi32(width);
  const __m128i k = _mm_set1_epi8((char)key);
  int32_t i = 0;
  for (; i + CHUNK <= n; i += CHUNK) {
    int32_t ue = u + (CHUNK - 1) * du, ve = v + (CHUNK - 1) * dv;
    int32_t x0 = std::min(u, ue) >> 19, x1 = (std::max(u, ue) >> 19) + 1;
    int32_t y0 = std::min(v, ve) >> 19, y1 = (std::max(v, ve) >> 19) + 1;
    const int32_t* r0 = cov + y0 * stride;
    const int32_t* r1 = cov + y1 * stride;
    if ((r1[x1] - r0[x1]) - (r1[x0] - r0[x0]) != 0) {
      __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), lu);
      __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), lv);
      for (int32_t g = 0; g < CHUNK; g += 8) {
        __m256i idx =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vv, 16), w), _mm256_srai_epi32(uu, 16));
        put8_avx2<true>(dst + i + g, pixels, idx, k);
        uu = _mm256_add_epi32(uu, du8);
        vv = _mm256_add_epi32(vv, dv8);
      }
    }
    // Wrapping adds: past the last chunk the values are never used.
    u = (int32_t)((uint32_t)u + (uint32_t)du * (uint32_t)CHUNK);
    v = (int32_t)((uint32_t)v + (uint32_t)dv * (uint32_t)CHUNK);
  }
  return i;
}

// One bit per cell x < cw, set when the band between table rows r0 and r1 holds non-key texels
// in that cell (its running count grows across it); eight cells per compare.
__attribute__((target("avx2"))) static void band_bits_avx2(const int32_t* r0, const int32_t* r1, int32_t cw,
                                                           uint64_t* bits) {
  for (int32_t w = 0; 64 * w < cw; w++) {
    uint64_t acc = 0;
    int32_t x = 64 * w, end = std::min(cw, x + 64);
    for (; x + 8 <= end; x += 8) {
      __m256i after = _mm256_sub_epi32(_mm256_loadu_si256((const __m256i*)(r1 + x + 1)),
                                       _mm256_loadu_si256((const __m256i*)(r0 + x + 1)));
      __m256i before = _mm256_sub_epi32(_mm256_loadu_si256((const __m256i*)(r1 + x)),
                                        _mm256_loadu_si256((const __m256i*)(r0 + x)));
      uint32_t same = (uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(after, before)));
      acc |= (uint64_t)(~same & 0xFFu) << (x & 63);
    }
    for (; x < end; x++) acc |= (uint64_t)((r1[x + 1] - r0[x + 1]) != (r1[x] - r0[x])) << (x & 63);
    bits[w] = acc;
  }
}

static bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

static inline void draw_run_any(bool keyed, uint8_t* dst, const uint8_t* pixels, int32_t width, int32_t u,
                                int32_t v, int32_t du, int32_t dv, int32_t n, uint8_t key) {
#ifdef TEXTURE_HAVE_AVX2
  if (n >= 16 && !(dv == 0 && du == FIX_ONE) && cpu_has_avx2()) {
    int32_t done = keyed ? run8_avx2<true>(dst, pixels, width, u, v, du, dv, n, key)
                         : run8_avx2<false>(dst, pixels, width, u, v, du, dv, n, key);
    dst += done;
    u += done * du;
    v += done * dv;
    n -= done;
  }
#endif
  if (keyed)
    draw_run<true>(dst, pixels, width, u, v, du, dv, n, key);
  else
    draw_run<false>(dst, pixels, width, u, v, du, dv, n, key);
}

// Pixels left before a coordinate inside [0, extent) leaves it, stepping by d (span_limit's
// upper bound for a start inside the range); unsigned 32-bit, as extent + |d| < 2^32.
static inline int32_t run_inside(int32_t p, int32_t d, int32_t extent, int32_t count) {
  uint32_t n;
  if (d == FIX_ONE)  // one texel per pixel: a shift instead of a division
    n = ((uint32_t)extent - (uint32_t)p + 0xFFFFu) >> 16;
  else if (d == -FIX_ONE)
    n = ((uint32_t)p >> 16) + 1u;
  else if (d > 0)
    n = ((uint32_t)extent - (uint32_t)p + (uint32_t)d - 1u) / (uint32_t)d;
  else if (d < 0)
    n = (uint32_t)p / (uint32_t)(-d) + 1u;
  else
    return count;
  return n < (uint32_t)count ? (int32_t)n : count;
}

// Brings a coordinate that is at most one extent outside [0, extent) back into it.
static inline int32_t rewrap(int32_t p, int32_t extent) {
  if (p < 0) return p + extent;
  if (p >= extent) return p - extent;
  return p;
}

// A row of a plane repeating on both axes, starting inside the tile (0 <= u < W, 0 <= v < H);
// one step never crosses more than one tile edge.
static void tiled_row(const Texture* t, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
                      int32_t count, bool keyed, uint8_t key) {
  int32_t W = t->width << 16, H = t->height << 16;
  if (dv == 0 && du == FIX_ONE && !keyed) {
    // Unrotated at 1:1: whole texture rows, straight copies between tile edges.
    const uint8_t* row = t->pixels + (size_t)(v >> 16) * t->width;
    int32_t x = u >> 16;
    while (count > 0) {
      int32_t n = std::min(t->width - x, count);
      std::memcpy(dst, row + x, (size_t)n);
      dst += n;
      count -= n;
      x = 0;
    }
    return;
  }
#ifdef TEXTURE_HAVE_AVX2
  int64_t su = 8 * (int64_t)std::abs(du), sv = 8 * (int64_t)std::abs(dv);
  bool pow2 = (t->width & (t->width - 1)) == 0 && (t->height & (t->height - 1)) == 0 && t->width <= 16384 &&
              t->height <= 16384;
  if (count >= 8 && pow2 && cpu_has_avx2()) {
    int32_t shift = __builtin_ctz((uint32_t)t->width);
    int32_t done = keyed ? tiled8_pow2_avx2<true>(dst, t->pixels, shift, W, H, u, v, du, dv, count, key)
                         : tiled8_pow2_avx2<false>(dst, t->pixels, shift, W, H, u, v, du, dv, count, key);
    // The last few pixels under the same masks, in 32-bit wrapping arithmetic (exact, as
    // the masks keep only bits below 2^30).
    uint32_t uu = (uint32_t)u + (uint32_t)done * (uint32_t)du,
             vv = (uint32_t)v + (uint32_t)done * (uint32_t)dv;
    uint32_t wm = (uint32_t)W - 1u, hm = ((uint32_t)H - 1u) & ~0xFFFFu;
    int32_t row_shift = 16 - shift;
    const uint8_t* px = t->pixels;
    for (int32_t i = done; i < count; i++) {
      uint8_t c = px[((vv & hm) >> row_shift) + ((uu & wm) >> 16)];
      if (!keyed || c != key) dst[i] = c;
      uu += (uint32_t)du;
      vv += (uint32_t)dv;
    }
    return;
  } else if (count >= 16 && su < W && sv < H && W <= (1 << 30) && H <= (1 << 30) && cpu_has_avx2()) {
    int32_t done = keyed ? tiled8_avx2<true>(dst, t->pixels, t->width, W, H, u, v, du, dv, count, key)
                         : tiled8_avx2<false>(dst, t->pixels, t->width, W, H, u, v, du, dv, count, key);
    dst += done;
    count -= done;
    u = (int32_t)(((int64_t)u + (int64_t)done * du) % W);
    v = (int32_t)(((int64_t)v + (int64_t)done * dv) % H);
    u = u < 0 ? u + W : u;
    v = v < 0 ? v + H : v;
  }
#endif
  int32_t i = 0;
  while (i < count) {
    // The run before u or v leaves its tile: span_limit on both axes from a point inside.
    int32_t n = run_inside(u, du, W, count - i);
    n = run_inside(v, dv, H, n);
    if (n < 1) n = 1;
    draw_run_any(keyed, dst + i, t->pixels, t->width, u, v, du, dv, n, key);
    u = rewrap(u + n * du, W);
    v = rewrap(v + n * dv, H);
    i += n;
  }
}

static inline int32_t at(int32_t base, int32_t step, int32_t i) {
  return (int32_t)(uint32_t)((int64_t)base + (int64_t)step * i);
}

// Non-empty cells of one cell band of the coverage table, one bit each, kept for the rows of a
// draw that read that band (textures up to 1024 cells across).
struct BandMask {
  int32_t band;  // -1 before the first use
  int32_t words;
  uint64_t bits[16];
};

#ifdef TEXTURE_HAVE_AVX2
static const uint64_t* band_mask(const Texture* t, BandMask* m, int32_t band) {
  int32_t cw = (t->width + 7) >> TEXTURE_CELL_SHIFT;
  if (!m || cw > 1024) return nullptr;
  if (m->band != band) {
    const int32_t* r0 = t->coverage + band * (cw + 1);
    const int32_t* r1 = r0 + cw + 1;
    m->band = band;
    m->words = (cw + 63) >> 6;
    band_bits_avx2(r0, r1, cw, m->bits);
  }
  return m->bits;
}
#endif

// A row through the general path: wrap-mode treatment outside the texture, direct reads inside.
static void general_row(const Texture* t, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
                        int32_t count, int32_t key, BandMask* bands) {
  (void)bands;  // used by the vector paths only
  bool keyed = key >= 0;
  bool texel_key = keyed && key <= 255;  // a key above 255 matches no texel
  uint32_t mode = t->wrap_mode;
  bool sampled = mode >= TEXTURE_WRAP_CLAMP && mode <= TEXTURE_WRAP_REPEAT_Y;
  int32_t W = t->width << 16, H = t->height << 16;
  if (dv == 0 && sampled && (uint32_t)(v >> 16) >= (uint32_t)t->height) {
    int32_t row = v >> 16;
    row = (mode == TEXTURE_WRAP_REPEAT || mode == TEXTURE_WRAP_REPEAT_Y) ? wrap_index(row, t->height)
                                                                         : clamp_index(row, t->height);
    v = row << 16;
  }
  int32_t first = 0, end = count;
  span_limit(u, du, W, count, &first, &end);
  span_limit(v, dv, H, count, &first, &end);
  first = std::min(first, count);
  end = std::max(end, first);

  // Outside the texture.
  if (first > 0 || end < count) {
    if (!sampled) {
      if (!keyed) {
        std::memset(dst, (uint8_t)t->border, (size_t)first);
        std::memset(dst + end, (uint8_t)t->border, (size_t)(count - end));
      }
    } else {
      for (int32_t i = 0; i < count; i++) {
        if (i == first) i = end;
        if (i >= count) break;
        int32_t c = texture_sample(t, at(u, du, i) >> 16, at(v, dv, i) >> 16, keyed);
        if (c >= 0 && c != key) dst[i] = (uint8_t)c;
      }
    }
  }
  if (first >= end) return;

  // Inside: direct reads, with the coverage table when it was built for this very key.
  uint8_t k8 = (uint8_t)key;
  int32_t u0 = at(u, du, first), v0 = at(v, dv, first);
  // A 1:1 unrotated run is a straight keyed row copy, faster than consulting the table.
  bool straight = dv == 0 && du == FIX_ONE;
  if (texel_key && t->coverage && t->coverage_key == key && !straight) {
#ifdef TEXTURE_HAVE_AVX2
    if (dv == 0 && cpu_has_avx2()) {
      int32_t stride = ((t->width + 7) >> TEXTURE_CELL_SHIFT) + 1;
      int32_t y0 = v0 >> 19, y1 = y0 + 1;
      const uint8_t* row = t->pixels + (size_t)(v0 >> 16) * t->width;
      int32_t n = end - first;
      const int32_t *r0 = t->coverage + y0 * stride, *r1 = t->coverage + y1 * stride;
      BandMask* m = du > 0 ? bands : nullptr;
      const uint64_t* busy = band_mask(t, m, y0);
      int32_t words = busy ? m->words : 0;
      int32_t done = du < 0 ? flat_cov8_avx2<true>(dst + first, row, r0, r1, nullptr, 0, u0, du, n, k8)
                            : flat_cov8_avx2<false>(dst + first, row, r0, r1, busy, words, u0, du, n, k8);
      // The last few pixels with key tests.
      draw_run<true>(dst + first + done, t->pixels, t->width, at(u0, du, done), v0, du, 0, n - done, k8);
      return;
    }
    if (cpu_has_avx2()) {
      int32_t stride = ((t->width + 7) >> TEXTURE_CELL_SHIFT) + 1;
      int32_t n = end - first;
      int32_t done =
          slant_cov_avx2(dst + first, t->pixels, t->width, t->coverage, stride, u0, v0, du, dv, n, k8);
      draw_run_any(true, dst + first + done, t->pixels, t->width, at(u0, du, done), at(v0, dv, done), du, dv,
                   n - done, k8);
      return;
    }
#endif
    // Chunks of 32 pixels classed by the cells under their texel bounding box: nothing to
    // draw, all opaque (no key tests) or mixed. Neighbouring chunks of one class are drawn
    // as one run.
    const int32_t* cov = t->coverage;
    int32_t stride = ((t->width + 7) >> TEXTURE_CELL_SHIFT) + 1;
    // Classes first, without branches (0 skip, 1 blind, 2 keyed); a row has at most
    // SCREEN_WIDTH / CHUNK + 1 chunks.
    uint8_t cls[SCREEN_WIDTH / CHUNK + 2];
    // Locals, not fields: the class stores are bytes and could alias them.
    const int32_t width = t->width, height = t->height;
    const int32_t tail_u = (CHUNK - 1) * du, tail_v = (CHUNK - 1) * dv;
    const int32_t chunks = (end - first + CHUNK - 1) / CHUNK;
    int32_t cu = u0, cv = v0;
    for (int32_t c = 0; c < chunks; c++) {
      // The last chunk may be short: its last pixel is end - 1.
      bool last = c == chunks - 1;
      int32_t ub = cu + (last ? (end - 1 - first - c * CHUNK) * du : tail_u);
      int32_t vb = cv + (last ? (end - 1 - first - c * CHUNK) * dv : tail_v);
      int32_t x0 = std::min(cu, ub) >> 19, x1 = (std::max(cu, ub) >> 19) + 1;
      int32_t y0 = std::min(cv, vb) >> 19, y1 = (std::max(cv, vb) >> 19) + 1;
      const int32_t* r0 = cov + y0 * stride;
      const int32_t* r1 = cov + y1 * stride;
      int32_t f = (r1[x1] - r0[x1]) - (r1[x0] - r0[x0]);
      int32_t area = (std::min(8 * x1, width) - 8 * x0) * (std::min(8 * y1, height) - 8 * y0);
      cls[c] = (uint8_t)((f != 0) * (1 + (f != area)));
      // Wrapping adds: past the last chunk the values are never used.
      cu = (int32_t)((uint32_t)cu + (uint32_t)(CHUNK * du));
      cv = (int32_t)((uint32_t)cv + (uint32_t)(CHUNK * dv));
    }
    // Neighbouring chunks of one class are drawn as one run.
    for (int32_t c = 0; c < chunks;) {
      int32_t c1 = c + 1;
      while (c1 < chunks && cls[c1] == cls[c]) c1++;
      if (cls[c] != 0) {
        int32_t i0 = first + c * CHUNK, i1 = std::min(end, first + c1 * CHUNK);
        draw_run_any(cls[c] == 2, dst + i0, t->pixels, t->width, u0 + (i0 - first) * du,
                     v0 + (i0 - first) * dv, du, dv, i1 - i0, k8);
      }
      c = c1;
    }
    return;
  }
  draw_run_any(texel_key, dst + first, t->pixels, t->width, u0, v0, du, dv, end - first, k8);
}

// Non-key texels in cell rows y0..y1-1 and cell columns x0..x1-1 of the coverage table.
static inline int32_t coverage_count(const Texture* t, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const int32_t* cov = t->coverage;
  int32_t stride = ((t->width + 7) >> TEXTURE_CELL_SHIFT) + 1;
  return cov[y1 * stride + x1] - cov[y0 * stride + x1] - cov[y1 * stride + x0] + cov[y0 * stride + x0];
}

// 1 when every texel a row of count pixels from (u, v) reads (the texture clamped to its edges)
// is the coverage table's key. In the border mode the pixels outside read no texel at all.
static bool row_is_clear(const Texture* t, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t count) {
  int64_t ue = u + (int64_t)(count - 1) * du, ve = v + (int64_t)(count - 1) * dv;
  int64_t ulo = std::min<int64_t>(u, ue), uhi = std::max<int64_t>(u, ue);
  int64_t vlo = std::min<int64_t>(v, ve), vhi = std::max<int64_t>(v, ve);
  // A row whose coordinates leave the 32-bit range is left to the row drawer as it is.
  if (ulo < INT32_MIN || uhi > INT32_MAX || vlo < INT32_MIN || vhi > INT32_MAX) return false;
  int64_t W = (int64_t)t->width << 16, H = (int64_t)t->height << 16;
  if (t->wrap_mode != TEXTURE_WRAP_CLAMP && (uhi < 0 || ulo >= W || vhi < 0 || vlo >= H)) return true;
  ulo = std::clamp<int64_t>(ulo, 0, W - 1);
  uhi = std::clamp<int64_t>(uhi, 0, W - 1);
  vlo = std::clamp<int64_t>(vlo, 0, H - 1);
  vhi = std::clamp<int64_t>(vhi, 0, H - 1);
  return coverage_count(t, (int32_t)(ulo >> 19), (int32_t)(uhi >> 19) + 1, (int32_t)(vlo >> 19),
                        (int32_t)(vhi >> 19) + 1) == 0;
}

// The mapping shared by both drawers, resolved once per draw.
struct MapSetup {
  int32_t ex, ey;  // 16.16 effective view, wrapped on repeating axes
  int32_t c, s;    // 16.16 steps
  int32_t cx, cy;  // clip centre
  bool tiled;      // fast tiled path allowed
};

static void map_setup(const Camera* camera, const Texture* t, int32_t parallax, MapSetup* m) {
  int32_t angle;
  camera_effective_view(camera, parallax, &m->ex, &m->ey, &angle);
  int32_t z = camera_zoom(camera);
  int32_t k = (1 << 24) / z;
  camera_steps(z, angle, &m->c, &m->s);
  int32_t W = t->width << 16, H = t->height << 16;
  uint32_t mode = t->wrap_mode;
  if (mode == TEXTURE_WRAP_REPEAT || mode == TEXTURE_WRAP_REPEAT_X) m->ex = wrap_index(m->ex, W);
  if (mode == TEXTURE_WRAP_REPEAT || mode == TEXTURE_WRAP_REPEAT_Y) m->ey = wrap_index(m->ey, H);
  m->tiled = mode == TEXTURE_WRAP_REPEAT && k < W && k < H;
  m->cx = camera->clip_x + camera->clip_width / 2;
  m->cy = camera->clip_y + camera->clip_height / 2;
}

static bool drawable(const Camera* camera, const Texture* t) {
  // A clip rectangle written by hand outside the screen draws nothing rather than past the buffer.
  return t && t->pixels && t->width > 0 && t->height > 0 && t->width <= 32767 && t->height <= 32767 &&
         back_buffer && camera->clip_width > 0 && camera->clip_height > 0 && camera->clip_x >= 0 &&
         camera->clip_y >= 0 && camera->clip_x + camera->clip_width <= SCREEN_WIDTH &&
         camera->clip_y + camera->clip_height <= SCREEN_HEIGHT;
}

void draw_texture_rotozoom(const Camera* camera, const Texture* texture, int32_t parallax, int32_t key) {
  if (!drawable(camera, texture)) return;
  MapSetup m;
  map_setup(camera, texture, parallax, &m);
  bool keyed = key >= 0;
  int32_t du = m.c, dv = -m.s;
  int32_t dx = camera->clip_x - m.cx;
  int32_t dy = camera->clip_y - m.cy;
  int64_t u0 = (int64_t)m.ex + (int64_t)dx * m.c + (int64_t)dy * m.s;
  int64_t v0 = (int64_t)m.ey - (int64_t)dx * m.s + (int64_t)dy * m.c;
  uint8_t* dst = back_buffer + camera->clip_y * SCREEN_WIDTH + camera->clip_x;
  if (m.tiled) {
    // Row starts are carried inside the tile: one step down moves less than a tile.
    int32_t W = texture->width << 16, H = texture->height << 16;
    int32_t u = (int32_t)(u0 % W), v = (int32_t)(v0 % H);
    u = u < 0 ? u + W : u;
    v = v < 0 ? v + H : v;
    bool key_used = keyed && key <= 255;
    int32_t banded = 0;                            // rows whose first `skip` columns the blocks drew
    if (!key_used && !(du == FIX_ONE && dv == 0))  // rotated or zoomed (the 1:1 view copies rows)
      banded = texture_draw_tiled_blocks(texture, dst, (uint32_t)u, (uint32_t)v, du, dv, m.s, m.c,
                                         camera->clip_width, camera->clip_height);
    int32_t skip = camera->clip_width & ~7;
    for (int32_t row = 0; row < camera->clip_height; row++, dst += SCREEN_WIDTH) {
      if (row >= banded) {
        tiled_row(texture, dst, u, v, du, dv, camera->clip_width, key_used, (uint8_t)key);
      } else if (skip < camera->clip_width) {
        // The blocks need powers of two, so a mask brings the column's point into the tile.
        int32_t uu = (int32_t)(((uint32_t)u + (uint32_t)skip * (uint32_t)du) & (uint32_t)(W - 1));
        int32_t vv = (int32_t)(((uint32_t)v + (uint32_t)skip * (uint32_t)dv) & (uint32_t)(H - 1));
        tiled_row(texture, dst + skip, uu, vv, du, dv, camera->clip_width - skip, false, 0);
      }
      u = rewrap(u + m.s, W);
      v = rewrap(v + m.c, H);
    }
    return;
  }
  // A keyed draw with a coverage table for this key skips rows with nothing to draw at the
  // cost of one table lookup: in the border and clamp modes every texel a row reads, inside
  // or clamped, lies in the texture box between its two ends, so when that box holds only key
  // texels the row leaves the back buffer as it is.
  uint32_t mode = texture->wrap_mode;
  bool skip_rows = key >= 0 && key <= 255 && texture->coverage && texture->coverage_key == key &&
                   mode != TEXTURE_WRAP_REPEAT && mode != TEXTURE_WRAP_REPEAT_X &&
                   mode != TEXTURE_WRAP_REPEAT_Y;
  int32_t count = camera->clip_width;
  BandMask bands;
  bands.band = -1;
  for (int32_t row = 0; row < camera->clip_height; row++, dst += SCREEN_WIDTH) {
    int32_t u = (int32_t)(uint32_t)(u0 + (int64_t)row * m.s);
    int32_t v = (int32_t)(uint32_t)(v0 + (int64_t)row * m.c);
    if (skip_rows && row_is_clear(texture, u, v, du, dv, count)) continue;
    general_row(texture, dst, u, v, du, dv, count, key, &bands);
  }
}

void draw_texture_span(const Texture* texture, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
                       int32_t n, int tiled) {
  if (tiled) {
    tiled_row(texture, dst, wrap_index(u, texture->width << 16), wrap_index(v, texture->height << 16), du, dv,
              n, false, 0);
    return;
  }
  uint32_t w = (uint32_t)texture->width, h = (uint32_t)texture->height;
  for (int32_t i = 0; i < n; i++) {
    int32_t tx = u >> 16, ty = v >> 16;
    if ((uint32_t)tx < w && (uint32_t)ty < h)
      dst[i] = texture->pixels[(size_t)ty * w + tx];
    else
      dst[i] = (uint8_t)texture_sample(texture, tx, ty, 0);
    u = (int32_t)((uint32_t)u + (uint32_t)du);
    v = (int32_t)((uint32_t)v + (uint32_t)dv);
  }
}

// First index from x on (up to count) whose byte is zero (want_zero) or non-zero.
static inline int32_t scan_run(const uint8_t* p, int32_t x, int32_t count, bool want_zero) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  while (x + 16 <= count) {
    uint32_t zeros =
        (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + x)), zero));
    uint32_t hits = want_zero ? zeros : (~zeros & 0xFFFFu);
    if (hits) return x + __builtin_ctz(hits);
    x += 16;
  }
#endif
  while (x < count && (p[x] == 0) != want_zero) x++;
  return x;
}

// p brought into [0, extent), cheaply when it is at most one extent outside.
static inline int32_t wrap_near(int64_t p, int32_t extent) {
  if (p >= 0 && p < extent) return (int32_t)p;
  if (p >= extent && p < 2 * (int64_t)extent) return (int32_t)(p - extent);
  if (p < 0 && p >= -(int64_t)extent) return (int32_t)(p + extent);
  int64_t r = p % extent;
  return (int32_t)(r < 0 ? r + extent : r);
}

void draw_texture_under(const Camera* camera, const Texture* texture, int32_t parallax) {
  if (!drawable(camera, texture)) return;
  MapSetup m;
  map_setup(camera, texture, parallax, &m);
  int32_t du = m.c, dv = -m.s;
  int32_t dx = camera->clip_x - m.cx;
  int32_t dy = camera->clip_y - m.cy;
  int32_t count = camera->clip_width;
  int32_t W = texture->width << 16, H = texture->height << 16;
  int64_t u0 = (int64_t)m.ex + (int64_t)dx * m.c + (int64_t)dy * m.s;
  int64_t v0 = (int64_t)m.ey - (int64_t)dx * m.s + (int64_t)dy * m.c;
  // Tiled row starts are carried inside the tile, as in draw_texture_rotozoom.
  int32_t tu = m.tiled ? wrap_near(u0, W) : 0, tv = m.tiled ? wrap_near(v0, H) : 0;
  uint8_t* dst = back_buffer + camera->clip_y * SCREEN_WIDTH + camera->clip_x;
  for (int32_t row = 0; row < camera->clip_height; row++, dst += SCREEN_WIDTH) {
    int32_t u = (int32_t)(uint32_t)(u0 + (int64_t)row * m.s);
    int32_t v = (int32_t)(uint32_t)(v0 + (int64_t)row * m.c);
    // Runs of colour 0; the rest of the row is left alone.
    int32_t x = 0;
    while (x < count) {
      x = scan_run(dst, x, count, true);
      int32_t start = x;
      x = scan_run(dst, x, count, false);
      if (x <= start) continue;
      if (m.tiled)
        tiled_row(texture, dst + start, wrap_near((int64_t)tu + (int64_t)start * du, W),
                  wrap_near((int64_t)tv + (int64_t)start * dv, H), du, dv, x - start, false, 0);
      else
        draw_texture_span(texture, dst + start, at(u, du, start), at(v, dv, start), du, dv, x - start, 0);
    }
    if (m.tiled) {
      tu = rewrap(tu + m.s, W);
      tv = rewrap(tv + m.c, H);
    }
    if (((camera->clip_y + row) & 15) == 15) engine_pump();
  }
}
