// Scene 3, the solar-system map with its comets: not drawn yet. Every frame is black, so the sequence keeps
// its real timing while the scene is being built.
#include "scenes/scene3.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene3_begin() { scene_unbuilt_begin(); }

void scene3_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene3_end() { scene_unbuilt_end(); }

// Scene 3 in the sequence (33.66 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene3_definition = {
    {2356, 105, 126, 2},
    {scene3_begin, scene3_frame, scene3_end},
};
