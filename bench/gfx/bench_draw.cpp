// Costs of the drawing primitives, the keyed sprite blit and the per-frame scene palette
// (retrace-locked, so set_palette only fills the pending range) on the back buffer.
#include "core/clock.h"
#include "core/present.h"
#include "gfx/draw.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "platform/machine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_ClearScreen(benchmark::State& state) {
  alloc_back_buffer();
  int c = 0;
  for (auto _ : state) {
    // The cast wraps the counter, so the fill value runs 0 to 255 and then starts again at 0.
    clear_screen(uint8_t(c++));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearScreen);

// The show's largest polygon: a 24-vertex ellipse.
void BM_FillPolygon24(benchmark::State& state) {
  alloc_back_buffer();
  Point points[24];
  for (int k = 0; k < 24; k++) {
    double a = 2.0 * M_PI * k / 24.0;
    // The casts truncate: k = 0 gives (280, 100) and k = 6 gives (160, 190). The points are built
    // before the timed loop, so the trigonometry isn't measured.
    points[k] = {int32_t(160 + 120 * std::cos(a)), int32_t(100 + 90 * std::sin(a))};
  }
  for (auto _ : state) {
    fill_polygon(points, 24, 5);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillPolygon24);

void BM_FillCircle(benchmark::State& state) {
  alloc_back_buffer();
  for (auto _ : state) {
    fill_circle(160, 100, int(state.range(0)), 9);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillCircle)->Arg(8)->Arg(90);

void BM_DrawLineClipped(benchmark::State& state) {
  alloc_back_buffer();
  for (auto _ : state) {
    // Both ends lie outside the 320x200 screen; the line crosses it from about (12, 0) to (287,
    // 200).
    draw_line(-400, -300, 700, 500, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawLineClipped);

void BM_BlitRegionKeyed32(benchmark::State& state) {
  alloc_back_buffer();
  std::vector<uint8_t> pixels(256 * 32);
  // Every third byte is 0, as is any index divisible by 256, so zero and non-zero pixels are
  // finely mixed.
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i % 3 ? i : 0);
  Image sheet = {pixels.data(), 256, 32};
  for (auto _ : state) {
    blit_image_region_keyed(&sheet, 64, 0, 32, 32, 150, 90, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlitRegionKeyed32);

void BM_SetScenePaletteLocked(benchmark::State& state) {
  machine_init(MachineConfig{.simulated = true, .display = true, .sound_output = false});
  clock_start();
  // timer_isr calls the hook only while the clock is retrace-locked, so this depends on
  // clock_start having measured a retrace.
  set_tick_hook(palette_vblank_upload);
  Palette scene;
  for (int i = 0; i < PALETTE_BYTES; i++) scene[i] = uint8_t(i % 64);
  int fade = 0;
  for (auto _ : state) {
    set_scene_palette(scene, 256, fade);
    fade = (fade + 1) & 255;
  }
  // Teardown reverses the set-up: clock_stop still writes to the timer ports, so it must run
  // before machine_shutdown.
  set_tick_hook(nullptr);
  clock_stop();
  machine_shutdown();
}
BENCHMARK(BM_SetScenePaletteLocked);

}  // namespace
