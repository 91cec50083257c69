// The scene sequencer: the current scene of the show's order, the common driver step with its
// frame gating and fade phases, and the move to the next scene.
#include "show/sequencer.h"

#include "core/clock.h"

// Each scene_run looks up the current scene and hands its timing, steps and driver state to
// scene_driver_step, which begins, draws or ends it by elapsed ticks. An ended scene goes through
// scene_finished to the end callback; with advance_scene that selects the next one, which begins
// on the following run.
void scene_select(SceneSequencer& q, int index) {
  q.current_scene = int8_t(index);
  q.scene_start_tick = clock_now();
}

void scene_run(SceneSequencer& q) {
  // An index of -1 becomes 255 here, so the single upper bound also rejects negative indexes.
  const unsigned index = uint8_t(q.current_scene);
  if (index >= unsigned(SCENE_COUNT)) return;
  const SceneDefinition& scene = *scene_order[index];
  scene_driver_step(q, scene.timing, scene.steps, q.drivers[index]);
}

void scene_finished(SceneSequencer& q) {
  if (q.end_callback) q.end_callback(q, q.current_scene);
}

void advance_scene(SceneSequencer& q, int) {
  int next = q.current_scene + 1;
  if (next >= SCENE_COUNT) {
    // A recording without a time limit holds the sequence once: it is over.
    if (!q.starts_over) {
      q.ended = 1;
      return;
    }
    next = 0;
  }
  scene_select(q, next);
}

void scene_stop_all(SceneSequencer& q) {
  for (int i = 0; i < SCENE_COUNT; i++) {
    if (!q.drivers[i].started) continue;
    scene_order[i]->steps.end();
    q.drivers[i].started = 0;
  }
}

void scene_phase(const SceneTiming& t, uint32_t elapsed, uint32_t* phase, uint32_t* permille) {
  // With duration 700 and both fades 70, elapsed 35 gives phase 0 at 500, and 665 gives phase 2 at
  // 500.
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

void scene_driver_step(SceneSequencer& q, const SceneTiming& timing, const SceneSteps& steps,
                       SceneDriverState& state) {
  uint32_t now = clock_now();
  if (!state.started) {
    state.started = 1;
    // Taken again so that ticks passed since scene_select don't shorten the scene.
    q.scene_start_tick = now;
    q.elapsed = 0;
    state.last_frame_tick = now;
    steps.begin();
    return;
  }
  uint32_t elapsed = ticks_between(q.scene_start_tick, now);
  q.elapsed = elapsed;
  if (elapsed >= timing.duration) {
    steps.end();
    state.started = 0;
    scene_finished(q);
    return;
  }
  if (ticks_between(state.last_frame_tick, now) < timing.step) return;
  // The slot moves by whole steps to keep the cadence: with step 4 and slot 100, a frame drawn at
  // 105 leaves slot 104, so the next is due at 108.
  state.last_frame_tick += timing.step;
  // After a longer delay the slot restarts at now, so missed frames are dropped, not drawn in a
  // burst.
  if (ticks_between(state.last_frame_tick, now) >= timing.step) state.last_frame_tick = now;
  uint32_t phase, permille;
  scene_phase(timing, elapsed, &phase, &permille);
  steps.frame(elapsed, phase, permille);
}
