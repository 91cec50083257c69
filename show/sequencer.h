// The scene sequencer: which scene of the show's order (show/scene_order.h) is current, the
// driver step every scene runs with its frame gating and fade phases, and the move to the next
// scene. Its state is one record, held by the show's own (show/show.h) and handed to every
// call; the sequencer knows nothing of the show. Main line only.
#pragma once

#include <cstdint>

#include "show/scene_order.h"

struct SceneSequencer;
typedef void (*SceneEndCallback)(SceneSequencer& sequencer, int ended_scene);

// The private words of one scene driver.
struct SceneDriverState {
  int started;               // 1 between the begin and the end step
  uint32_t last_frame_tick;  // clock value of the last drawn frame's slot
};

struct SceneSequencer {
  // Index into scene_order; an index outside it (taken as unsigned) runs nothing.
  int8_t current_scene;
  // clock_now when the scene was selected; set again by its driver when the scene begins.
  uint32_t scene_start_tick;
  // The elapsed ticks the last driver step saw: 0 on the pass that begins the scene, its
  // duration on the pass that ends it.
  uint32_t elapsed;
  SceneDriverState drivers[SCENE_COUNT];  // one per scene of the order
  SceneEndCallback end_callback;          // called when a scene has ended; advance_scene in the show
  int starts_over;                        // 1: after the last scene the show begins again with the first
  int ended;  // set by advance_scene once the last scene has ended and the show does not start over
};

void scene_select(SceneSequencer& sequencer, int index);
// The current scene's driver step (nothing for an index outside the order).
void scene_run(SceneSequencer& sequencer);
void scene_finished(SceneSequencer& sequencer);
// The end-of-scene callback: the next scene of the order, after the last the first again
// (starts_over) or the end of the sequence (ended).
void advance_scene(SceneSequencer& sequencer, int ended_scene);
// Ends every begun scene with its end step and leaves all drivers idle, as at load: for a
// driver that stops or restarts the show in the middle of a scene.
void scene_stop_all(SceneSequencer& sequencer);

// The driver step shared by every scene: its timing row, its steps and its private words.
void scene_driver_step(SceneSequencer& sequencer, const SceneTiming& timing, const SceneSteps& steps,
                       SceneDriverState& state);
// Phase (0 fade-in, 1 main, 2 fade-out) and permille of an elapsed time within a scene.
void scene_phase(const SceneTiming& timing, uint32_t elapsed, uint32_t* phase, uint32_t* permille);
