// Scene 12, flatline and rewind: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene12.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene12_begin() { scene_unbuilt_begin(); }

void scene12_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene12_end() { scene_unbuilt_end(); }

// Scene 12 in the sequence (31.69 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene12_definition = {
    {2218, 70, 126, 2},
    {scene12_begin, scene12_frame, scene12_end},
};
