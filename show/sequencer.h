// The scene sequencer and the common driver step of the thirteen scenes. Main line only.
#pragma once

#include <cstdint>

#include "scenes/scene_protocol.h"

typedef void (*SceneDriver)();
typedef void (*SceneEndCallback)(int ended_scene);

// The private words of one scene driver.
struct SceneDriverState {
  int started;               // 1 between the begin and the end step
  uint32_t last_frame_tick;  // clock value of the last drawn frame's slot
};

// The thirteen definitions in driver-table order.
extern const SceneDefinition* const scene_definitions[SCENE_COUNT];
// The private words of the thirteen drivers.
extern SceneDriverState scene_driver_states[SCENE_COUNT];
const SceneTiming& scene_timing_of(int index);

extern const int8_t scene_order[SCENE_COUNT];
extern int scene_pos;
extern int8_t current_scene;
extern uint32_t scene_start_tick;
extern const SceneDriver scene_drivers[SCENE_COUNT];

void scene_select(int index);
void scene_run();
void scene_finished();
void advance_scene(int ended_scene);
void scene_set_end_callback(SceneEndCallback callback);
// Ends every begun scene with its end step and leaves all drivers idle, as at load: for a
// driver that stops or restarts the show in the middle of a scene.
void scene_stop_all();

// The driver step shared by every scene, with its constants, private words and steps.
void scene_driver_step(const SceneTiming& timing, SceneDriverState& state, const SceneSteps& steps);
// Phase (0 fade-in, 1 main, 2 fade-out) and permille of an elapsed time within a scene.
void scene_phase(const SceneTiming& timing, uint32_t elapsed, uint32_t* phase, uint32_t* permille);

void scene1_driver();
void scene2_driver();
void scene3_driver();
void scene4_driver();
void scene5_driver();
void scene6_driver();
void scene7_driver();
void scene8_driver();
void scene9_driver();
void scene10_driver();
void scene11_driver();
void scene12_driver();
void scene13_driver();
