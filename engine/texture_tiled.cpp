// The tiled plane's rows: a texture repeating on both axes, one wrap correction per tile
// crossing, eight pixels at a time with AVX2 where the processor has it (power-of-two tiles
// by a mask, others by one correction per step). Leans on the run kernels
// (engine/texture_runs.h).
#include <algorithm>
#include <cstdlib>

#include "engine/texture_runs.h"

#ifdef TEXTURE_HAVE_AVX2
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

#endif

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

// A row of a plane repeating on both axes, starting inside the tile (0 <= u < W, 0 <= v < H);
// one step never crosses more than one tile edge.
void texture_tiled_row(const Texture* t, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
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
