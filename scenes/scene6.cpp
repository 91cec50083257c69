// Scene 6, the oxygen atom: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene6.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene6_begin() { scene_unbuilt_begin(); }

void scene6_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene6_end() { scene_unbuilt_end(); }

// Scene 6 in the sequence (27.14 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene6_definition = {
    {1900, 105, 140, 2},
    {scene6_begin, scene6_frame, scene6_end},
};
