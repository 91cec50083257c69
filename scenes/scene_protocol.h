// What every scene gives the show's sequencer: its timing row (duration, fade lengths, frame
// step, in ticks), its three steps, its title and its stills, defined together at the end of
// the scene's own source as its one SceneDefinition. The show's order (show/scene_order.h)
// lists the definitions; the sequencer, the tools, the page and the tests read them there.
#pragma once

#include <cstdint>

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

constexpr int SCENE_STILLS_MAX = 4;

// What the show knows of one scene, so adding or building a scene touches only its files and
// its line in the show's order.
struct SceneDefinition {
  SceneTiming timing;
  SceneSteps steps;
  const char* title;  // UTF-8, as the web page's scene list shows it
  // The elapsed ticks of the scene's pictures in the README's contact sheet (docs/scenes.png,
  // tools/stills --scene-stills), in order; the first still_count are used.
  uint32_t stills[SCENE_STILLS_MAX];
  int still_count;
};
