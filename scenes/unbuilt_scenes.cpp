// Scenes whose pictures are not drawn yet: each frame step shows a black screen, so the
// sequence keeps its real timing while the scenes are being built.
#include "core/present.h"
#include "core/sequencer.h"

#include <cstring>

namespace {

void unbuilt_begin() {}
void unbuilt_end() {}

void unbuilt_frame(uint32_t, uint32_t, uint32_t) {
  std::memset(back_buffer, 0, SCREEN_BYTES);
  present_frame();
}

}  // namespace

#define UNBUILT_SCENE(n) \
  extern const SceneSteps scene##n##_steps = {unbuilt_begin, unbuilt_frame, unbuilt_end};

UNBUILT_SCENE(1)
UNBUILT_SCENE(2)
UNBUILT_SCENE(3)
UNBUILT_SCENE(4)
UNBUILT_SCENE(5)
UNBUILT_SCENE(6)
UNBUILT_SCENE(7)
UNBUILT_SCENE(8)
UNBUILT_SCENE(9)
UNBUILT_SCENE(10)
UNBUILT_SCENE(11)
UNBUILT_SCENE(12)
