// Scene 5, the Sun: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene5.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene5_begin() { scene_unbuilt_begin(); }

void scene5_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene5_end() { scene_unbuilt_end(); }

// Scene 5 in the sequence (30.11 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene5_definition = {
    {2108, 105, 140, 2},
    {scene5_begin, scene5_frame, scene5_end},
};
