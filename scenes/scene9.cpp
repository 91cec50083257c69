// Scene 9, the voyage map: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene9.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene9_begin() { scene_unbuilt_begin(); }

void scene9_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene9_end() { scene_unbuilt_end(); }

// Scene 9 in the sequence (31.67 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene9_definition = {
    {2217, 105, 140, 2},
    {scene9_begin, scene9_frame, scene9_end},
};
