// Scene 10, NOUS and AUTRES: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene10.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene10_begin() { scene_unbuilt_begin(); }

void scene10_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene10_end() { scene_unbuilt_end(); }

// Scene 10 in the sequence (27.46 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene10_definition = {
    {1922, 105, 175, 2},
    {scene10_begin, scene10_frame, scene10_end},
};
