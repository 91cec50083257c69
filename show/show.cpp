// The show's one pass (see show.h): the start-up and shutdown in the show's order around it,
// the grab of each presented frame, and the arithmetic of passes and scenes.
#include "show/show.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audio/mixer.h"
#include "core/clock.h"
#include "core/keyboard.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "scenes/scene_services.h"

ShowState show_state;

namespace {

void grab_presented() { show_grab_present(&show_state.grab); }

void select_scene(int index) {
  ShowState& s = show_state;
  SceneSequencer& q = s.sequencer;
  scene_stop_all(q);
  s.quit_requested = 0;
  q.ended = 0;
  q.end_callback = advance_scene;
  scene_select(q, index);
  s.passes = 0;
}

void run_scene(void* sequencer) { scene_run(*static_cast<SceneSequencer*>(sequencer)); }

// A show that ends while its card plays (Esc during a live show, the end of a recording that
// the card echoes) lets the queued sound fade out instead of breaking off: at most a fifth of
// a second, on the machine's time, so that a show whose ticks have stopped still ends.
void fade_out_sound() {
  if (!sound_fade_out()) return;
  MachineTime until = machine_now() + TIME_UNITS_PER_SECOND / 5;
  while (!sound_fade_played() && machine_now() < until) dos_release_time_slice();
}

uint64_t monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

}  // namespace

int show_open(const ShowConfig& config) {
  ShowState& s = show_state;
  if (s.open) show_close();
  show_install_hooks();
  s.recording = config.recording;
  // A live show always starts over after its last scene; a recording only with a time limit.
  s.sequencer.starts_over = !config.recording || config.time_limit_set;
  // Cleared before the keyboard handler is in: an Esc typed before the start still counts.
  stop_request_set(0);
  set_idle_mode(config.idle ? 1 : 0);
  std::srand(unsigned(std::time(nullptr)));
  if (!alloc_back_buffer()) return 0;
  set_video_mode(0x13);
  static uint8_t mode_palette[PALETTE_BYTES];
  read_dac_palette(mode_palette);
  clock_start();
  set_tick_hook(palette_vblank_upload);
  keyboard_install();
  // The show runs silent when no card answers: the result is not an error.
  if (s.recording)
    sound_init_for_recording();
  else
    sound_init();
  set_present_hook(grab_presented);
  if (s.recording) clock_freeze(1);
  show_grab_open(&s.grab);
  s.open = 1;
  select_scene(config.first_scene);
  return 1;
}

void show_select_scene(int index) {
  stop_request_set(0);
  select_scene(index);
}

int show_over() { return show_state.quit_requested || stop_request_pending(); }

void show_end() { show_state.quit_requested = 1; }

void show_pass_around(ShowStep step, void* context, ShowPass* out) {
  ShowState& s = show_state;
  show_grab_begin_pass(&s.grab);
  uint64_t start = monotonic_ns();
  step(context);
  out->step_ns = monotonic_ns() - start;
  out->palette = show_grab_end_pass(&s.grab);
  out->frame = s.grab.frame;
  out->presented = s.grab.presented;
  out->audio = nullptr;
  if (s.recording) {
    sound_render(s.audio, SHOW_PASS_SAMPLES);
    out->audio = s.audio;
    clock_step();
  }
}

int show_pass(ShowPass* out) {
  ShowState& s = show_state;
  if (stop_request_pending()) s.quit_requested = 1;
  if (!s.open || s.quit_requested) return 0;
  out->scene = s.sequencer.current_scene;
  show_pass_around(run_scene, &s.sequencer, out);
  out->elapsed = s.sequencer.elapsed;
  if (s.sequencer.ended) s.quit_requested = 1;
  s.passes++;
  return 1;
}

void show_close() {
  ShowState& s = show_state;
  if (!s.open) return;
  s.open = 0;
  fade_out_sound();
  scene_stop_all(s.sequencer);
  scene_end_common();
  sound_shutdown();
  set_present_hook(nullptr);
  set_tick_hook(nullptr);
  keyboard_remove();
  clock_freeze(0);
  clock_stop();
  set_video_mode(3);
  free_back_buffer();
}

uint32_t show_scene_passes(int index) { return scene_order[index]->timing.duration + 1; }

uint32_t show_scene_first_pass(int index) {
  uint32_t pass = 0;
  for (int i = 0; i < index; i++) pass += show_scene_passes(i);
  return pass;
}

void show_pass_scene(int first, uint32_t pass, int* index, uint32_t* elapsed) {
  // Whole rounds of the show from its first scene on, once the pass is past the first round.
  const uint32_t from_first = show_passes_from(first);
  if (pass >= from_first)
    pass = (pass - from_first) % show_passes_from(0);
  else
    pass += show_scene_first_pass(first);
  int i = 0;
  uint32_t begins = 0;
  while (i < SCENE_COUNT - 1 && pass > begins + scene_order[i]->timing.duration) {
    begins += show_scene_passes(i);
    i++;
  }
  *index = i;
  *elapsed = pass - begins;
}

uint32_t show_passes_from(int first) {
  return show_scene_first_pass(SCENE_COUNT) - show_scene_first_pass(first);
}
