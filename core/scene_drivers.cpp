// The thirteen scene drivers: each one the common driver step over its own timing, its own
// two private words and its scene's three steps.
#include "core/sequencer.h"

// Each scene's three steps, defined beside the scene.
extern const SceneSteps scene1_steps, scene2_steps, scene3_steps, scene4_steps, scene5_steps, scene6_steps,
    scene7_steps, scene8_steps, scene9_steps, scene10_steps, scene11_steps, scene12_steps, scene13_steps;

const SceneTiming scene_timing[SCENE_COUNT] = {
    {1050, 0, 105, 1},   {1484, 105, 126, 2}, {2356, 105, 126, 2}, {2303, 84, 140, 2},  {2108, 105, 140, 2},
    {1900, 105, 140, 2}, {2086, 105, 140, 2}, {2816, 105, 140, 2}, {2217, 105, 140, 2}, {1922, 105, 175, 2},
    {1536, 105, 175, 2}, {2218, 70, 126, 2},  {966, 0, 0, 2}};

namespace {

SceneDriverState driver_state[SCENE_COUNT];

}  // namespace

#define SCENE_DRIVER(n) \
  void scene##n##_driver() { scene_driver_step(scene_timing[n - 1], driver_state[n - 1], scene##n##_steps); }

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
