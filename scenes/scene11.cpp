// Scene 11, the sphere of atoms and the day counter: not drawn yet. Every frame is black, so the sequence
// keeps its real timing while the scene is being built.
#include "scenes/scene11.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene11_begin() { scene_unbuilt_begin(); }

void scene11_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene11_end() { scene_unbuilt_end(); }

// Scene 11 in the sequence (21.94 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene11_definition = {
    {1536, 105, 175, 2},
    {scene11_begin, scene11_frame, scene11_end},
};
