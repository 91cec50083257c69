// Throughput of the texture drawers in millions of screen pixels per second, each beside a
// memcpy of the same number of bytes measured in the same run (the copy is the physical limit
// of a drawer that writes every pixel once). Counters: Mpix_per_s and vs_memcpy (the run's
// mean against the best memcpy burst), best_Mpix_per_s and best_vs_memcpy (best burst against
// best burst), opaque (share of non-key texels of an overlay) and, for the coverage table,
// speedup_vs_plain (paired bursts against the same draw without the table).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/present.h"
#include "engine/camera.h"
#include "engine/numeric.h"
#include "engine/texture.h"

namespace {

// Bytes per second of a cache-warm 64000-byte memcpy, best of several timed bursts.
double memcpy_rate() {
  static double rate = 0;
  if (rate > 0) return rate;
  std::vector<uint8_t> a(SCREEN_BYTES, 1), b(SCREEN_BYTES, 2);
  double best = 0;
  for (int trial = 0; trial < 20; trial++) {
    auto t0 = std::chrono::steady_clock::now();
    const int reps = 4000;
    for (int i = 0; i < reps; i++) {
      std::memcpy(b.data(), a.data(), SCREEN_BYTES);
      benchmark::ClobberMemory();
      a[i % SCREEN_BYTES] ^= 1;
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, reps * (double)SCREEN_BYTES / s);
  }
  benchmark::DoNotOptimize(b.data());
  rate = best;
  return rate;
}

void report(benchmark::State& state, int64_t pixels_per_iteration) {
  int64_t pixels = pixels_per_iteration * (int64_t)state.iterations();
  state.counters["Mpix_per_s"] = benchmark::Counter((double)pixels / 1e6, benchmark::Counter::kIsRate);
  state.counters["memcpy_MB_per_s"] = memcpy_rate() / 1e6;
  state.SetBytesProcessed(pixels);
}

// Finishes the ratio once the run's rate is known: pixels per second over memcpy bytes per second.
void add_ratio(benchmark::State& state, double seconds, int64_t pixels_per_iteration) {
  double rate = pixels_per_iteration * (double)state.iterations() / seconds;
  state.counters["vs_memcpy"] = rate / memcpy_rate();
}

// Pixels per second of the best of 20 timed bursts of draws, measured exactly as the memcpy
// reference is: on a shared machine the mean suffers from whatever else runs, the best burst
// of both sides compares like with like.
template <typename Draw>
double best_rate(Draw draw) {
  auto t0 = std::chrono::steady_clock::now();
  draw();
  benchmark::ClobberMemory();
  double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  int reps = std::max(1, std::min(4000, (int)(2e-3 / std::max(once, 1e-7))));
  double best = 0;
  for (int trial = 0; trial < 20; trial++) {
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++) {
      draw();
      benchmark::ClobberMemory();
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, reps * (double)SCREEN_BYTES / s);
  }
  return best;
}

// vs_memcpy: the run's mean rate over the best memcpy rate (the stricter figure);
// best_vs_memcpy: best burst against best burst.
template <typename Draw>
void run(benchmark::State& state, Draw draw) {
  memcpy_rate();
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  report(state, SCREEN_BYTES);
  add_ratio(state, s, SCREEN_BYTES);
  double best = best_rate(draw);
  state.counters["best_Mpix_per_s"] = best / 1e6;
  state.counters["best_vs_memcpy"] = best / memcpy_rate();
}

void make_tiles(Texture* t) {
  texture_create(t, 256, 256);
  for (int i = 0; i < 256 * 256; i++) t->pixels[i] = (uint8_t)(hash32((uint32_t)i, 1) | 1);
  texture_set_wrap(t, TEXTURE_WRAP_REPEAT, 0);
}

// A 640x480 overlay as scenes use one: mostly transparent, with sprites and labels spread
// over it. One object per 80x80 cell at a jittered place, alternately a solid disc (radius
// 14..21) and a line of 5x7 letters; about 10% of the texels are opaque.
void make_overlay(Texture* t, int32_t key) {
  texture_create(t, 640, 480);
  std::memset(t->pixels, key, 640 * 480);
  for (int cell = 0; cell < 48; cell++) {
    uint32_t h = hash32((uint32_t)cell, 99);
    int oy = (cell / 8) * 80 + 4 + (int)((h >> 8) % 24);
    if ((cell + cell / 8) % 2 == 0) {
      int ox = (cell % 8) * 80 + 4 + (int)(h % 24);
      int r = 14 + (int)((h >> 16) % 8), bx = ox + r, by = oy + r;
      for (int y = by - r; y < by + r; y++)
        for (int x = bx - r; x < bx + r; x++)
          if ((x - bx) * (x - bx) + (y - by) * (y - by) < r * r)
            t->pixels[y * 640 + x] = (uint8_t)(100 + ((x + y) & 31));
    } else {
      int ox = (cell % 8) * 80 + 2 + (int)(h % 8), letters = 7 + (int)((h >> 16) % 5);
      for (int l = 0; l < letters; l++) {
        uint32_t shape = hash32((uint32_t)(cell * 16 + l), 5);
        for (int y = 0; y < 7; y++)
          for (int x = 0; x < 5; x++)
            if ((shape >> ((y * 5 + x) % 32)) & 1) t->pixels[(oy + y) * 640 + ox + l * 6 + x] = 15;
      }
    }
  }
  texture_set_wrap(t, TEXTURE_WRAP_BORDER, 0);
}

// The overlay a coverage table likes least: 12 blobs plus 150 single texels scattered over the
// whole plane, each of which makes the chunks around it need a key test per pixel.
void make_speckled_overlay(Texture* t, int32_t key) {
  texture_create(t, 640, 480);
  std::memset(t->pixels, key, 640 * 480);
  for (int b = 0; b < 12; b++) {
    uint32_t h = hash32((uint32_t)b, 99);
    int bx = (int)(h % 600), by = (int)((h >> 10) % 440), r = 8 + (int)((h >> 20) % 24);
    for (int y = std::max(0, by - r); y < std::min(480, by + r); y++)
      for (int x = std::max(0, bx - r); x < std::min(640, bx + r); x++)
        if ((x - bx) * (x - bx) + (y - by) * (y - by) < r * r)
          t->pixels[y * 640 + x] = (uint8_t)(100 + ((x + y) & 31));
  }
  for (int s = 0; s < 150; s++) t->pixels[hash32((uint32_t)s, 7) % (640 * 480)] = 200;
  texture_set_wrap(t, TEXTURE_WRAP_BORDER, 0);
}

// Fraction of texels different from the key.
double opaque_share(const Texture& t, int32_t key) {
  int64_t n = 0;
  for (int i = 0; i < t.width * t.height; i++) n += t.pixels[i] != (uint8_t)key;
  return (double)n / ((double)t.width * t.height);
}

void BM_memcpy(benchmark::State& state) {
  std::vector<uint8_t> a(SCREEN_BYTES, 1);
  alloc_back_buffer();
  run(state, [&] { std::memcpy(back_buffer, a.data(), SCREEN_BYTES); });
}

void BM_rotozoom_tiled(benchmark::State& state) {
  alloc_back_buffer();
  Texture t;
  make_tiles(&t);
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, -37, 1000, 256, 0);
  run(state, [&] { draw_texture_rotozoom(&cam, &t, 256, -1); });
  texture_free(&t);
}

void BM_rotozoom_rotated(benchmark::State& state) {
  alloc_back_buffer();
  Texture t;
  make_tiles(&t);
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, 100, 50, 384, 100);
  run(state, [&] { draw_texture_rotozoom(&cam, &t, 256, -1); });
  texture_free(&t);
}

// How many times faster draw b is than draw a: the median over 101 pairs of bursts run back to
// back, so that both sides of each pair meet the same load on a shared machine.
template <typename A, typename B>
double paired_speedup(A a, B b) {
  std::vector<double> r;
  for (int pair = 0; pair < 101; pair++) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++) {
      a();
      benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++) {
      b();
      benchmark::ClobberMemory();
    }
    auto t2 = std::chrono::steady_clock::now();
    r.push_back(std::chrono::duration<double>(t1 - t0).count() /
                std::chrono::duration<double>(t2 - t1).count());
  }
  std::sort(r.begin(), r.end());
  return r[r.size() / 2];
}

// With the table the run also reports speedup_vs_plain: the same overlay and camera drawn
// without a table, paired burst by burst (both give the same pixels; the tests check it).
void overlay(benchmark::State& state, bool coverage, int32_t zoom, int32_t angle, bool speckled = false) {
  alloc_back_buffer();
  std::memset(back_buffer, 3, SCREEN_BYTES);
  Texture t;
  if (speckled)
    make_speckled_overlay(&t, 0);
  else
    make_overlay(&t, 0);
  if (coverage) texture_build_coverage(&t, 0);
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, 320, 240, zoom, angle);
  run(state, [&] { draw_texture_rotozoom(&cam, &t, 256, 0); });
  state.counters["opaque"] = opaque_share(t, 0);
  if (coverage) {
    Texture plain;
    if (speckled)
      make_speckled_overlay(&plain, 0);
    else
      make_overlay(&plain, 0);
    state.counters["speedup_vs_plain"] = paired_speedup([&] { draw_texture_rotozoom(&cam, &plain, 256, 0); },
                                                        [&] { draw_texture_rotozoom(&cam, &t, 256, 0); });
    texture_free(&plain);
  }
  texture_free(&t);
}

void BM_overlay_keyed(benchmark::State& state) { overlay(state, false, 256, 0); }
void BM_overlay_keyed_coverage(benchmark::State& state) { overlay(state, true, 256, 0); }
// Nothing but transparent texels: what classifying the chunks costs by itself.
void BM_overlay_empty_coverage_zoom300(benchmark::State& state) {
  alloc_back_buffer();
  Texture t;
  texture_create(&t, 640, 480);
  texture_build_coverage(&t, 0);
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, 320, 240, 300, 0);
  run(state, [&] { draw_texture_rotozoom(&cam, &t, 256, 0); });
  texture_free(&t);
}
void BM_overlay_keyed_zoom300(benchmark::State& state) { overlay(state, false, 300, 0); }
void BM_overlay_keyed_coverage_zoom300(benchmark::State& state) { overlay(state, true, 300, 0); }
void BM_overlay_keyed_zoom300_angle40(benchmark::State& state) { overlay(state, false, 300, 40); }
void BM_overlay_speckled_keyed_zoom300(benchmark::State& state) { overlay(state, false, 300, 0, true); }
void BM_overlay_speckled_keyed_coverage_zoom300(benchmark::State& state) {
  overlay(state, true, 300, 0, true);
}
void BM_overlay_keyed_coverage_zoom300_angle40(benchmark::State& state) { overlay(state, true, 300, 40); }

// Half the screen already drawn in runs of 40 pixels; the texture is all colour 0, so the
// holes stay holes and every pass does the same work.
void BM_under(benchmark::State& state) {
  alloc_back_buffer();
  for (int i = 0; i < SCREEN_BYTES; i++) back_buffer[i] = ((i % 320) / 40 + (i / 320) / 25) % 2 ? 7 : 0;
  Texture t;
  texture_create(&t, 256, 256);
  texture_set_wrap(&t, TEXTURE_WRAP_REPEAT, 0);
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, 10, 20, 256, 0);
  run(state, [&] { draw_texture_under(&cam, &t, 256); });
  texture_free(&t);
}

BENCHMARK(BM_memcpy);
BENCHMARK(BM_rotozoom_tiled);
BENCHMARK(BM_rotozoom_rotated);
BENCHMARK(BM_overlay_keyed);
BENCHMARK(BM_overlay_keyed_coverage);
BENCHMARK(BM_overlay_keyed_zoom300);
BENCHMARK(BM_overlay_empty_coverage_zoom300);
BENCHMARK(BM_overlay_keyed_coverage_zoom300);
BENCHMARK(BM_overlay_keyed_zoom300_angle40);
BENCHMARK(BM_overlay_keyed_coverage_zoom300_angle40);
BENCHMARK(BM_overlay_speckled_keyed_zoom300);
BENCHMARK(BM_overlay_speckled_keyed_coverage_zoom300);
BENCHMARK(BM_under);

}  // namespace
