// Scene 7, rain, then the cracked ground: not drawn yet. Every frame is black, so the sequence keeps its
// real timing while the scene is being built.
#include "scenes/scene7.h"

#include "core/sequencer.h"
#include "scenes/scene_kit.h"

void scene7_begin() { scene_unbuilt_begin(); }

void scene7_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_unbuilt_frame(elapsed, phase, permille);
}

void scene7_end() { scene_unbuilt_end(); }

// Scene 7 in the sequence (29.80 s): duration, fade-in, fade-out and frame step in ticks; its steps.
extern const SceneDefinition scene7_definition = {
    {2086, 105, 140, 2},
    {scene7_begin, scene7_frame, scene7_end},
};
