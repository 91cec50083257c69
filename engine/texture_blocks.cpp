// Tiled planes drawn in 4x4 blocks, two blocks side by side per step (one in each 128-bit lane
// of an AVX2 register). For pixel j of a block, the offset from the block's corner of least u
// is a constant of the draw: Iu[j] whole texels and Fu[j] in 1/65536. With f the fraction of
// that corner, the pixel's column is the corner's column + Iu[j] + (f + Fu[j] >= 65536); the
// same holds down. The per-pixel selector col + 16 * row indexes a box of `cols` x `rows`
// texels starting at the corners' texel; each of the box's rows is loaded once, the byte
// shuffle picks each pixel's column, and a blend on the selector's sign keeps, for every pixel,
// the row it belongs to (the selector is lowered by 16 for each row and goes negative past it).
#include "engine/texture_blocks.h"

#include <algorithm>
#include <cstddef>

#include "core/present.h"
#include "engine/texture.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr int32_t MAX_ROWS = 8;  // selectors col + 16 * row stay below 128

struct BlockPlan {
  int16_t threshold_u[16], threshold_v[16];  // carry when (fraction ^ 0x8000) > threshold
  int8_t base[16];                           // Iu + 16 * Iv from the box corner
  uint32_t anchor_u, anchor_v;               // the least u offset and the least v offset
  int32_t cols, rows;                        // box size
};

// The block's constants for steps (du, dv) right and (su, sv) down; false when a block's texels
// do not fit a box of 16 columns and MAX_ROWS rows.
bool plan_blocks(int32_t du, int32_t dv, int32_t su, int32_t sv, BlockPlan* p) {
  int64_t ou[16], ov[16];
  for (int j = 0; j < 16; j++) {
    int64_t bx = j & 3, by = j >> 2;
    ou[j] = bx * du + by * su;
    ov[j] = bx * dv + by * sv;
    if (ou[j] < -(1 << 24) || ou[j] > (1 << 24) || ov[j] < -(1 << 24) || ov[j] > (1 << 24)) return false;
  }
  int64_t mu = *std::min_element(ou, ou + 16), mv = *std::min_element(ov, ov + 16);
  int32_t span_u = 0, span_v = 0;
  for (int j = 0; j < 16; j++) {
    int32_t a = (int32_t)(ou[j] - mu), b = (int32_t)(ov[j] - mv);
    span_u = std::max(span_u, a >> 16);
    span_v = std::max(span_v, b >> 16);
    p->base[j] = (int8_t)std::min((a >> 16) + 16 * (b >> 16), 127);
    // f + F >= 65536 is f > 65535 - F; with F = 0 it never happens (no fraction exceeds 7FFFh biased).
    p->threshold_u[j] = (a & 0xFFFF) == 0 ? (int16_t)0x7FFF : (int16_t)((65535 - (a & 0xFFFF)) ^ 0x8000);
    p->threshold_v[j] = (b & 0xFFFF) == 0 ? (int16_t)0x7FFF : (int16_t)((65535 - (b & 0xFFFF)) ^ 0x8000);
  }
  p->cols = span_u + 2;  // the last column is reached when the widest offset carries
  p->rows = span_v + 2;
  p->anchor_u = (uint32_t)(int32_t)mu;
  p->anchor_v = (uint32_t)(int32_t)mv;
  return p->cols <= 16 && p->rows <= MAX_ROWS;
}

struct BlockDraw {
  const uint8_t* pixels;
  int32_t width, shift;  // texture width = 1 << shift
  uint32_t height_mask;
  uint32_t u_mask, v_mask;    // 16.16 coordinate masks, fraction dropped from v
  uint32_t u_limit, v_limit;  // masked corners above these take the careful path
  uint32_t du4, dv4;          // from block A to block B
  int32_t rows;
};

// The four 8-pixel rows of a block pair: lane 0 holds block A, lane 1 block B, each as four
// rows of four bytes.
__attribute__((target("avx2"))) inline void store_pair(uint8_t* d, __m256i acc) {
  __m128i a = _mm256_castsi256_si128(acc), b = _mm256_extracti128_si256(acc, 1);
  __m128i r01 = _mm_unpacklo_epi32(a, b), r23 = _mm_unpackhi_epi32(a, b);
  _mm_storel_epi64((__m128i*)d, r01);
  _mm_storeh_pi((__m64*)(d + SCREEN_WIDTH), _mm_castsi128_ps(r01));  // no alignment needed
  _mm_storel_epi64((__m128i*)(d + 2 * SCREEN_WIDTH), r23);
  _mm_storeh_pi((__m64*)(d + 3 * SCREEN_WIDTH), _mm_castsi128_ps(r23));
}

// Sixteen texels of one texture row from column c on, wrapping past the right edge, reading
// nothing outside the row.
__attribute__((target("avx2"))) inline __m128i row16(const uint8_t* row, int32_t c, int32_t width) {
  alignas(16) static const uint8_t from_left[32] = {
      0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
      0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  alignas(16) static const uint8_t from_start[32] = {
      0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
      0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15};
  if (c <= width - 16) return _mm_loadu_si128((const __m128i*)(row + c));
  int32_t shift = c - (width - 16);  // 1..15
  __m128i tail = _mm_loadu_si128((const __m128i*)(row + width - 16)),
          head = _mm_loadu_si128((const __m128i*)row);
  return _mm_or_si128(_mm_shuffle_epi8(tail, _mm_loadu_si128((const __m128i*)(from_left + shift))),
                      _mm_shuffle_epi8(head, _mm_loadu_si128((const __m128i*)(from_start + shift))));
}

// A pair whose box wraps around the texture or touches its last row: each box row fetched on
// its own, wrapped on both axes.
__attribute__((target("avx2"), noinline)) void careful_pair(const BlockDraw& k, uint8_t* d, uint32_t uam,
                                                            uint32_t ubm, uint32_t vam, uint32_t vbm,
                                                            __m256i sel) {
  int32_t ca = (int32_t)(uam >> 16), cb = (int32_t)(ubm >> 16);
  int32_t ra = (int32_t)(vam >> 16), rb = (int32_t)(vbm >> 16);
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i acc = _mm256_setzero_si256();
  for (int32_t r = 0; r < k.rows; r++) {
    const uint8_t* row_a = k.pixels + ((size_t)((uint32_t)(ra + r) & k.height_mask) << k.shift);
    const uint8_t* row_b = k.pixels + ((size_t)((uint32_t)(rb + r) & k.height_mask) << k.shift);
    __m256i data = _mm256_setr_m128i(row16(row_a, ca, k.width), row16(row_b, cb, k.width));
    __m256i t = _mm256_shuffle_epi8(data, sel);
    acc = r == 0 ? t : _mm256_blendv_epi8(t, acc, sel);
    sel = _mm256_sub_epi8(sel, sixteen);
  }
  store_pair(d, acc);
}

// One band of four screen rows, `pairs` block pairs from d. (ua, va): the anchor point of the
// first block A; fu, fv: the biased fractions of the anchors of A (lane 0) and B (lane 1).
template <int ROWS>
__attribute__((target("avx2,bmi2"))) void draw_band(const BlockDraw& k, const BlockPlan& p, uint8_t* d,
                                                    uint32_t ua, uint32_t va, int32_t pairs) {
  const __m256i tu0 = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)p.threshold_u));
  const __m256i tu1 = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)(p.threshold_u + 8)));
  const __m256i tv0 = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)p.threshold_v));
  const __m256i tv1 = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)(p.threshold_v + 8)));
  const __m256i base = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)p.base));
  const __m256i sixteen = _mm256_set1_epi8(16);
  const uint32_t du8 = 2 * k.du4, dv8 = 2 * k.dv4;
  const __m256i step_u = _mm256_set1_epi16((int16_t)du8), step_v = _mm256_set1_epi16((int16_t)dv8);
  __m256i fu = _mm256_setr_m128i(_mm_set1_epi16((int16_t)((ua & 0xFFFF) ^ 0x8000)),
                                 _mm_set1_epi16((int16_t)(((ua + k.du4) & 0xFFFF) ^ 0x8000)));
  __m256i fv = _mm256_setr_m128i(_mm_set1_epi16((int16_t)((va & 0xFFFF) ^ 0x8000)),
                                 _mm_set1_epi16((int16_t)(((va + k.dv4) & 0xFFFF) ^ 0x8000)));
  // Locals rather than k's fields: every byte stored to the screen could alias them.
  const size_t w = (size_t)k.width;
  const int32_t row_shift = 16 - k.shift;
  const uint8_t* const pixels = k.pixels;
  const uint32_t u_mask = k.u_mask, v_mask = k.v_mask, u_limit = k.u_limit, v_limit = k.v_limit;
  const uint32_t du4 = k.du4, dv4 = k.dv4;
  for (; pairs > 0; pairs--, d += 8) {
    uint32_t uam = ua & u_mask, ubm = (ua + du4) & u_mask;
    uint32_t vam = va & v_mask, vbm = (va + dv4) & v_mask;
    // Carries of pixels 0..7 (first compare) and 8..15 of both blocks, packed to bytes in
    // pixel order; the selector is base + carry across + 16 * carry down.
    __m256i cu = _mm256_packs_epi16(_mm256_cmpgt_epi16(fu, tu0), _mm256_cmpgt_epi16(fu, tu1));
    __m256i cv = _mm256_packs_epi16(_mm256_cmpgt_epi16(fv, tv0), _mm256_cmpgt_epi16(fv, tv1));
    __m256i sel = _mm256_add_epi8(_mm256_sub_epi8(base, cu), _mm256_and_si256(cv, sixteen));
    if (__builtin_expect(uam > u_limit || ubm > u_limit || vam > v_limit || vbm > v_limit, 0)) {
      careful_pair(k, d, uam, ubm, vam, vbm, sel);
    } else {
      // The box lies inside the texture and above its last row, and does not wrap: a
      // 16-byte load may run into the next texture row, whose texels no selector names.
      const uint8_t* pa = pixels + (vam >> row_shift) + (uam >> 16);
      const uint8_t* pb = pixels + (vbm >> row_shift) + (ubm >> 16);
      __m256i acc = _mm256_shuffle_epi8(
          _mm256_blend_epi32(_mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)pa)),
                             _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)pb)), 0xF0),
          sel);
#pragma GCC unroll 8
      for (int r = 1; r < ROWS; r++) {
        sel = _mm256_sub_epi8(sel, sixteen);
        // Keeps the compiler from folding the steps into one constant per row, which
        // costs a register it does not have.
        asm("" : "+x"(sel));
        __m256i data = _mm256_blend_epi32(
            _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)(pa + r * w))),
            _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)(pb + r * w))), 0xF0);
        acc = _mm256_blendv_epi8(_mm256_shuffle_epi8(data, sel), acc, sel);
      }
      store_pair(d, acc);
    }
    fu = _mm256_add_epi16(fu, step_u);
    fv = _mm256_add_epi16(fv, step_v);
    ua += du8;
    va += dv8;
  }
}

template <int ROWS>
void draw_bands(const BlockDraw& k, const BlockPlan& p, uint8_t* dst, uint32_t u, uint32_t v, int32_t su,
                int32_t sv, int32_t pairs, int32_t bands) {
  for (int32_t b = 0; b < bands; b++, dst += 4 * SCREEN_WIDTH) {
    uint32_t down = (uint32_t)b * 4u;
    draw_band<ROWS>(k, p, dst, u + down * (uint32_t)su + p.anchor_u, v + down * (uint32_t)sv + p.anchor_v,
                    pairs);
  }
}

bool cpu_suits() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  return has;
}

}  // namespace

int32_t texture_draw_tiled_blocks(const Texture* texture, uint8_t* dst, uint32_t u, uint32_t v, int32_t du,
                                  int32_t dv, int32_t su, int32_t sv, int32_t count, int32_t rows) {
  int32_t width = texture->width, height = texture->height;
  int32_t pairs = count >> 3, bands = rows >> 2;
  if (pairs <= 0 || bands <= 0 || width < 16 || width > 16384 || height < 2 || height > 16384 ||
      (width & (width - 1)) != 0 || (height & (height - 1)) != 0 || !cpu_suits())
    return 0;
  BlockPlan p;
  if (!plan_blocks(du, dv, su, sv, &p) || p.rows >= height) return 0;
  BlockDraw k;
  k.pixels = texture->pixels;
  k.width = width;
  k.shift = __builtin_ctz((uint32_t)width);
  k.height_mask = (uint32_t)height - 1u;
  k.u_mask = ((uint32_t)width << 16) - 1u;
  k.v_mask = (((uint32_t)height << 16) - 1u) & ~0xFFFFu;
  k.u_limit = ((uint32_t)(width - p.cols) << 16) | 0xFFFFu;       // box columns ca..ca+cols-1 inside
  k.v_limit = ((uint32_t)(height - p.rows - 1) << 16) | 0xFFFFu;  // box rows above the last row
  k.du4 = (uint32_t)du * 4u;
  k.dv4 = (uint32_t)dv * 4u;
  k.rows = p.rows;
  switch (p.rows) {
    case 2:
      draw_bands<2>(k, p, dst, u, v, su, sv, pairs, bands);
      break;
    case 3:
      draw_bands<3>(k, p, dst, u, v, su, sv, pairs, bands);
      break;
    case 4:
      draw_bands<4>(k, p, dst, u, v, su, sv, pairs, bands);
      break;
    case 5:
      draw_bands<5>(k, p, dst, u, v, su, sv, pairs, bands);
      break;
    case 6:
      draw_bands<6>(k, p, dst, u, v, su, sv, pairs, bands);
      break;
    case 7:
      draw_bands<7>(k, p, dst, u, v, su, sv, pairs, bands);
      break;
    default:
      draw_bands<8>(k, p, dst, u, v, su, sv, pairs, bands);
      break;
  }
  return bands * 4;
}

#else

int32_t texture_draw_tiled_blocks(const Texture*, uint8_t*, uint32_t, uint32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t) {
  return 0;  // the per-row drawer serves machines without these vector instructions
}

#endif
