// The scene sequencer and the common driver step of the thirteen scenes.
#pragma once

#include <cstdint>

typedef void (*SceneDriver)();
typedef void (*SceneEndCallback)(int ended_scene);

constexpr int SCENE_COUNT = 13;

// The constants and private words of one scene driver.
struct SceneTiming {
  uint32_t duration;  // D, ticks
  uint32_t fade_in;   // F_in
  uint32_t fade_out;  // F_out
  uint32_t step;      // S: ticks per drawn frame
};

struct SceneDriverState {
  int started;               // 1 between the begin and the end step
  uint32_t last_frame_tick;  // clock value of the last drawn frame's slot
};

// One scene's three steps.
struct SceneSteps {
  void (*begin)();
  void (*frame)(uint32_t elapsed, uint32_t phase, uint32_t permille);
  void (*end)();
};

// What the sequence knows of one scene: its timing row and its steps, defined together in the
// scene's own source (scenes/sceneN.cpp), so adding or building a scene touches only its files.
struct SceneDefinition {
  SceneTiming timing;
  SceneSteps steps;
};

extern const SceneDefinition scene1_definition, scene2_definition, scene3_definition, scene4_definition,
    scene5_definition, scene6_definition, scene7_definition, scene8_definition, scene9_definition,
    scene10_definition, scene11_definition, scene12_definition, scene13_definition;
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
// harness that stops the show in the middle of a scene.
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
