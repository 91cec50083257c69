// Scene 1, the termination shock: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene1.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene1_begin() { scene_unbuilt_begin(); }

void scene1_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene1_end() { scene_unbuilt_end(); }

// Scene 1 in the sequence (15.00 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene1_definition = {
    {1050, 0, 105, 1},
    {scene1_begin, scene1_frame, scene1_end},
};
