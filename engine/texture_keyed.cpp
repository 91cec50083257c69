// The general row of the rotozoom drawer: what lies outside the texture by its wrap mode, the
// texels inside read directly, and keyed overlays classed by the coverage table (rows that
// read only the key skipped whole, chunks over empty cells skipped, groups of eight with
// AVX2 where the processor has it). Leans on the run kernels (engine/texture_runs.h).
#include <algorithm>

#include "core/present.h"
#include "engine/texture_runs.h"

#ifdef TEXTURE_HAVE_AVX2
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

#endif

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
void texture_general_row(const Texture* t, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
                         int32_t count, int32_t key, BandMask* bands) {
  (void)bands;  // used by the vector paths only
  bool keyed = key >= 0;
  bool texel_key = keyed && key <= 255;  // a key above 255 matches no texel
  uint32_t mode = t->wrap_mode;
  bool sampled = wrap_sampled(mode);
  int32_t W = t->width << 16, H = t->height << 16;
  if (dv == 0 && sampled && (uint32_t)(v >> 16) >= (uint32_t)t->height)
    v = wrap_axis(v >> 16, t->height, wrap_repeats_y(mode)) << 16;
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
bool texture_row_is_clear(const Texture* t, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t count) {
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
