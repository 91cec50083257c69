// The thirteen scene drivers: each one the common driver step over its scene's timing row and
// steps (defined beside the scene) and its own two private words.
#include "show/sequencer.h"

// Ties each scene's definition to its run state and driver by position: scene n sits at index n -
// 1 in all three arrays. The drivers pass that pair to scene_driver_step, and scene_stop_all ends
// whatever is still marked started. SCENE_COUNT comes from scene_order, so a scene added there but
// not here leaves a null pointer at the end.
const SceneDefinition* const scene_definitions[SCENE_COUNT] = {
    &scene1_definition,  &scene2_definition,  &scene3_definition, &scene4_definition, &scene5_definition,
    &scene6_definition,  &scene7_definition,  &scene8_definition, &scene9_definition, &scene10_definition,
    &scene11_definition, &scene12_definition, &scene13_definition};

SceneDriverState scene_driver_states[SCENE_COUNT];

// No range check: index must be 0 to SCENE_COUNT - 1.
const SceneTiming& scene_timing_of(int index) { return scene_definitions[index]->timing; }

// Clearing started after end() makes a second call do nothing for that scene.
void scene_stop_all() {
  for (int i = 0; i < SCENE_COUNT; i++) {
    if (!scene_driver_states[i].started) continue;
    scene_definitions[i]->steps.end();
    scene_driver_states[i].started = 0;
  }
}

// n must be a plain number, as it is pasted into names and also used in arithmetic:
// SCENE_DRIVER(3) defines scene3_driver over scene3_definition and scene_driver_states[2].
#define SCENE_DRIVER(n)                                                         \
  void scene##n##_driver() {                                                    \
    scene_driver_step(scene##n##_definition.timing, scene_driver_states[n - 1], \
                      scene##n##_definition.steps);                             \
  }

SCENE_DRIVER(1)
SCENE_DRIVER(2)
SCENE_DRIVER(3)
SCENE_DRIVER(4)
SCENE_DRIVER(5)
SCENE_DRIVER(6)
SCENE_DRIVER(7)
SCENE_DRIVER(8)
SCENE_DRIVER(9)
SCENE_DRIVER(10)
SCENE_DRIVER(11)
SCENE_DRIVER(12)
SCENE_DRIVER(13)

const SceneDriver scene_drivers[SCENE_COUNT] = {scene1_driver, scene2_driver,  scene3_driver,  scene4_driver,
                                                scene5_driver, scene6_driver,  scene7_driver,  scene8_driver,
                                                scene9_driver, scene10_driver, scene11_driver, scene12_driver,
                                                scene13_driver};
