// The texture drawers' shared pieces (engine/texture_tiled.cpp, engine/texture_keyed.cpp,
// engine/texture_draw.cpp): the run kernels that read texels inside the texture (plain,
// keyed, eight at a time with AVX2 where the processor has it), and the rows each family of
// drawer offers the others. Private to the drawers; main line only.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/texture.h"

constexpr int32_t FIX_ONE = 1 << 16;  // 16.16
constexpr int32_t CHUNK = 32;         // pixels per coverage lookup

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

static inline bool cpu_has_avx2() {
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

// Brings a coordinate that is at most one extent outside [0, extent) back into it.
static inline int32_t rewrap(int32_t p, int32_t extent) {
  if (p < 0) return p + extent;
  if (p >= extent) return p - extent;
  return p;
}

// The coordinate of pixel i of a row, base + step * i, in 32-bit wrapping arithmetic.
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

// A row of a plane repeating on both axes, from a point inside the tile (engine/texture_tiled.cpp).
void texture_tiled_row(const Texture* t, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
                       int32_t count, bool keyed, uint8_t key);
// A row through the general path: the wrap mode outside the texture, direct reads and the
// coverage table inside (engine/texture_keyed.cpp).
void texture_general_row(const Texture* t, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
                         int32_t count, int32_t key, BandMask* bands);
// 1 when a row of count pixels reads only the coverage table's key (engine/texture_keyed.cpp).
bool texture_row_is_clear(const Texture* t, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t count);
