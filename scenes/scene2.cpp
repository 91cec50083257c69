// Scene 2, the probe breathing: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene2.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene2_begin() { scene_unbuilt_begin(); }

void scene2_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene2_end() { scene_unbuilt_end(); }

// Scene 2 in the sequence (21.20 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene2_definition = {
    {1484, 105, 126, 2},
    {scene2_begin, scene2_frame, scene2_end},
};
