// bench_scenes: the whole show from its first scene, headless on the simulated clock as a
// recording runs it but without the recorder, timing every scene's frame steps (the scene's
// drawing and present_frame; not the mixer, not the pass's bookkeeping). Prints per scene the
// frames drawn, the mean and the worst frame step in microseconds and its begin step, then the
// whole show's total. Frames are the recorded ones, so the figures follow what a recording or
// a live show draws (scene 12's rewind shows the snapshots the earlier scenes really saved).
//
// Usage: bench_scenes [--data DIR] [--runs N]   (the worst of N runs per figure; default 3)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "show/show_headless.h"

#ifndef DEMO_DATA_DIR
#define DEMO_DATA_DIR "."
#endif

namespace {

struct SceneFigures {
  uint32_t frames;
  uint64_t total_ns;  // frame steps only
  uint64_t worst_ns;
  uint64_t begin_ns;
};

void run_show(SceneFigures figures[SCENE_COUNT]) {
  std::memset(figures, 0, sizeof(SceneFigures) * SCENE_COUNT);
  show_select_scene(0);
  ShowPass p;
  while (show_pass(&p)) {
    SceneFigures& f = figures[p.scene];
    if (p.elapsed == 0) {
      f.begin_ns = p.step_ns;
    } else if (p.presented) {
      f.frames++;
      f.total_ns += p.step_ns;
      f.worst_ns = std::max(f.worst_ns, p.step_ns);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* data_dir = DEMO_DATA_DIR;
  int runs = 3;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_scenes [--data DIR] [--runs N]\n");
      return 2;
    }
  }
  if (!show_headless_open(data_dir, show_headless_config())) {
    std::fprintf(stderr, "bench_scenes: cannot start the show\n");
    return 1;
  }
  // The best mean and the best worst of the runs: the machine's noise only ever adds.
  SceneFigures best[SCENE_COUNT];
  for (int r = 0; r < runs; r++) {
    SceneFigures f[SCENE_COUNT];
    run_show(f);
    for (int s = 0; s < SCENE_COUNT; s++) {
      if (r == 0 || f[s].total_ns < best[s].total_ns) best[s].total_ns = f[s].total_ns;
      if (r == 0 || f[s].worst_ns < best[s].worst_ns) best[s].worst_ns = f[s].worst_ns;
      if (r == 0 || f[s].begin_ns < best[s].begin_ns) best[s].begin_ns = f[s].begin_ns;
      best[s].frames = f[s].frames;
    }
  }
  show_headless_close();

  std::printf("scene  frames  mean us  worst us  begin ms\n");
  uint64_t total = 0;
  uint32_t frames = 0;
  for (int s = 0; s < SCENE_COUNT; s++) {
    const SceneFigures& f = best[s];
    double mean = f.frames ? double(f.total_ns) / f.frames / 1000.0 : 0.0;
    std::printf("%5d  %6u  %7.1f  %8.1f  %8.2f\n", s + 1, unsigned(f.frames), mean,
                double(f.worst_ns) / 1000.0, double(f.begin_ns) / 1e6);
    total += f.total_ns;
    frames += f.frames;
  }
  std::printf("show   %6u  %7.1f            total %.1f ms of frame steps\n", unsigned(frames),
              frames ? double(total) / frames / 1000.0 : 0.0, double(total) / 1e6);
  return 0;
}
