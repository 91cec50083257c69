// The scene sequencer: which scene is current, the common driver step with its frame gating
// and fade phases, and the move to the next scene.
#include "show/sequencer.h"

#include "core/clock.h"
#include "show/show.h"

const int8_t scene_order[SCENE_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
int scene_pos;
int8_t current_scene;
uint32_t scene_start_tick;

namespace {

SceneEndCallback end_callback;

}  // namespace

void scene_set_end_callback(SceneEndCallback callback) { end_callback = callback; }

void scene_select(int index) {
  current_scene = int8_t(index);
  scene_start_tick = clock_now();
}

void scene_run() {
  if (unsigned(uint8_t(current_scene)) < SCENE_COUNT) scene_drivers[uint8_t(current_scene)]();
}

void scene_finished() {
  if (end_callback) end_callback(current_scene);
}

void advance_scene(int) {
  int pos = scene_pos + 1;
  if (pos >= SCENE_COUNT) {
    // A recording without a time limit holds the show once: it is over.
    if (show_state.recording && !show_state.time_limit_set) {
      show_state.quit_requested = 1;
      return;
    }
    pos = 0;
  }
  scene_pos = pos;
  scene_select(scene_order[pos]);
}

void scene_phase(const SceneTiming& t, uint32_t elapsed, uint32_t* phase, uint32_t* permille) {
  if (t.fade_in > 0 && elapsed < t.fade_in) {
    *phase = 0;
    *permille = elapsed * 1000 / t.fade_in;
  } else if (t.fade_out > 0 && elapsed >= t.duration - t.fade_out) {
    *phase = 2;
    *permille = (elapsed - (t.duration - t.fade_out)) * 1000 / t.fade_out;
  } else {
    *phase = 1;
    *permille = (elapsed - t.fade_in) * 1000 / (t.duration - t.fade_in - t.fade_out);
  }
}

void scene_driver_step(const SceneTiming& timing, SceneDriverState& state, const SceneSteps& steps) {
  uint32_t now = clock_now();
  if (!state.started) {
    state.started = 1;
    scene_start_tick = now;
    state.last_frame_tick = now;
    steps.begin();
    return;
  }
  uint32_t elapsed = ticks_between(scene_start_tick, now);
  if (elapsed >= timing.duration) {
    steps.end();
    state.started = 0;
    scene_finished();
    return;
  }
  if (ticks_between(state.last_frame_tick, now) < timing.step) return;
  state.last_frame_tick += timing.step;
  if (ticks_between(state.last_frame_tick, now) >= timing.step) state.last_frame_tick = now;
  uint32_t phase, permille;
  scene_phase(timing, elapsed, &phase, &permille);
  steps.frame(elapsed, phase, permille);
}
