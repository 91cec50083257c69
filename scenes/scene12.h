// Scene 12, flatline and rewind: five probes hit the front, a heart monitor slows, a pale copy
// of the probe rises from it, the probe left on the ground glows, then the pictures the earlier
// scenes kept flash by backwards like a tape being rewound, down to the first scene's.
#pragma once

#include <cstdint>

#include "audio/samples.h"
#include "engine/camera.h"
#include "gfx/caption.h"
#include "gfx/palette.h"
#include "scenes/scene_kit.h"

struct Scene12State {
  Palette base_palette;
  Palette work_palette;       // the frame's colours before the fade
  Palette white_palette;      // every byte 63: the impact's flash
  Palette montage_palette;    // 0..239 from the rewound picture shown last
  SceneFrameCopy frame_copy;  // the impact's shaken zoom, clamped to the edge
  Camera shake_camera;
  CaptionScript script;
  SceneLoop wind;  // its start cue is the first frame, its fade the impact
  SampleId impact;
  SampleId beep;
  SampleId flatline;
  SampleId rewind;
  int impact_happened;
  uint32_t impact_tick;  // elapsed at the impact
  int beats_shown;       // the highest heartbeat already beeped, -1 before the first
  int flatline_played;
  int rewind_started;
  int snapshot_taken;
};

extern Scene12State scene12;
// The poem: 79 blanks, four lines of verse, 20 blanks; each line is one part of the scene.
extern const char SCENE12_POEM[];

// Where the rewind holds still on the first scene's picture.
constexpr uint32_t SCENE12_REWIND_END = 2022;
constexpr int SCENE12_SNAPSHOT_SLOT = 11;

void scene12_begin();
void scene12_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene12_end();

// Height in pixels of the heart trace t ticks into the monitor's part (0 between the beats).
int heartbeat_height(int32_t t);
// One rewind frame of snapshot slot into the back buffer, montage_palette from the slot's
// colours; static noise in interface colours when the slot holds nothing.
void montage_frame(int slot, uint32_t elapsed, int width);
