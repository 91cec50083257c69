// What every scene gives the show's sequencer: its timing row (duration, fade lengths, frame
// step, in ticks) and its three steps, defined together at the end of the scene's own source.
// The sequencer (show/sequencer.h) builds its driver table from the thirteen definitions.
#pragma once

#include <cstdint>

constexpr int SCENE_COUNT = 13;

// The constants of one scene driver.
struct SceneTiming {
  uint32_t duration;  // D, ticks
  uint32_t fade_in;   // F_in
  uint32_t fade_out;  // F_out
  uint32_t step;      // S: ticks per drawn frame
};

// One scene's three steps.
struct SceneSteps {
  void (*begin)();
  void (*frame)(uint32_t elapsed, uint32_t phase, uint32_t permille);
  void (*end)();
};

// What the sequence knows of one scene, so adding or building a scene touches only its files.
struct SceneDefinition {
  SceneTiming timing;
  SceneSteps steps;
  const char* title;  // UTF-8, as the web page's scene list shows it
};

extern const SceneDefinition scene1_definition, scene2_definition, scene3_definition, scene4_definition,
    scene5_definition, scene6_definition, scene7_definition, scene8_definition, scene9_definition,
    scene10_definition, scene11_definition, scene12_definition, scene13_definition;
