// Scene 4, two probes parting: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene4.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene4_begin() { scene_unbuilt_begin(); }

void scene4_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene4_end() { scene_unbuilt_end(); }

// Scene 4 in the sequence (32.90 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene4_definition = {
    {2303, 84, 140, 2},
    {scene4_begin, scene4_frame, scene4_end},
};
