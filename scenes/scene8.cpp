// Scene 8, the heliosphere: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene8.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene8_begin() { scene_unbuilt_begin(); }

void scene8_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene8_end() { scene_unbuilt_end(); }

// Scene 8 in the sequence (40.23 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene8_definition = {
    {2816, 105, 140, 2},
    {scene8_begin, scene8_frame, scene8_end},
};
