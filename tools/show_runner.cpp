// The show pass by pass on the simulated PC (see show_runner.h). The grab follows the
// recorder's rule: a pass that presents records the back buffer and palette of its present; a
// pass that does not repeats the last picture with the palette the previous pass ended with.
#include "tools/show_runner.h"

#include <cstring>
#include <ctime>
#include <unistd.h>

#include "audio/mixer.h"
#include "core/clock.h"
#include "core/main.h"
#include "core/options.h"
#include "core/present.h"
#include "core/sequencer.h"
#include "gfx/font_glyphs.h"
#include "gfx/palette.h"
#include "platform/machine.h"

RunnerState runner;

namespace {

void on_present() {
  std::memcpy(runner.frame, back_buffer, sizeof runner.frame);
  std::memcpy(runner.grabbed_palette, palette_current(), sizeof runner.grabbed_palette);
  runner.presented = 1;
}

}  // namespace

int runner_boot(const char* data_dir) {
  if (runner.booted) runner_shutdown();
  MachineConfig config{};
  config.simulated = true;
  config.rom_font_8x8 = font_small_glyphs;  // as the program boots it
  machine_init(config);
  if (data_dir && *data_dir && chdir(data_dir) != 0) return 0;
  program_options = ProgramOptions{1, "DEMO.AVI", 0, 0, 3, 1, 0};
  time_limit_set = 0;
  quit_requested = 0;
  if (!show_start(1)) {
    machine_shutdown();
    return 0;
  }
  // What recorder_open does besides the file: the grab and the frozen clock.
  std::memset(runner.frame, 0, sizeof runner.frame);
  std::memcpy(runner.carried_palette, palette_current(), sizeof runner.carried_palette);
  set_post_present_hook(on_present);
  clock_freeze(1);
  runner.booted = 1;
  runner.passes = 0;
  return 1;
}

void runner_shutdown() {
  if (!runner.booted) return;
  scene_stop_all();
  set_post_present_hook(nullptr);
  clock_freeze(0);
  shutdown_all();
  machine_shutdown();
  quit_requested = 0;
  runner.booted = 0;
}

void runner_select_show() {
  scene_stop_all();
  quit_requested = 0;
  show_begin_sequence();
  runner.passes = 0;
}

void runner_select_scene(int index) {
  scene_stop_all();
  quit_requested = 0;
  scene_set_end_callback(advance_scene);
  scene_pos = index;
  scene_select(scene_order[index]);
  runner.passes = 0;
}

int runner_pass() {
  if (quit_requested) return 0;
  runner.presented = 0;
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  scene_run();
  clock_gettime(CLOCK_MONOTONIC, &t1);
  runner.scene_ns =
      uint64_t(t1.tv_sec - t0.tv_sec) * 1000000000u + uint64_t(t1.tv_nsec) - uint64_t(t0.tv_nsec);
  std::memcpy(runner.palette, runner.presented ? runner.grabbed_palette : runner.carried_palette,
              sizeof runner.palette);
  sound_render(runner.audio, RUNNER_SAMPLES_PER_PASS);
  clock_step();
  std::memcpy(runner.carried_palette, palette_current(), sizeof runner.carried_palette);
  runner.passes++;
  return 1;
}

uint32_t runner_scene_first_pass(int index) {
  uint32_t pass = 0;
  for (int i = 0; i < index; i++) pass += scene_timing_of(i).duration + 1;
  return pass;
}

void runner_pass_scene(uint32_t pass, int* index, uint32_t* elapsed) {
  int i = 0;
  uint32_t first = 0;
  while (i < SCENE_COUNT - 1 && pass > first + scene_timing_of(i).duration) {
    first += scene_timing_of(i).duration + 1;
    i++;
  }
  *index = i;
  *elapsed = pass - first;
}

uint32_t runner_show_passes() { return runner_scene_first_pass(SCENE_COUNT); }
