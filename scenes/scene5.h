// Scene 5, the Sun: the picture of the Sun through a slowly turning and zooming camera, its
// colour bands cycling and its disc brightening and dimming, flame arches along the rim, a
// low rumble, element symbols flying out of the centre, and the probe rising against it.
#pragma once

#include <cstdint>

#include "audio/samples.h"
#include "engine/camera.h"
#include "engine/keyframes.h"
#include "engine/texture.h"
#include "gfx/caption.h"
#include "scenes/scene_kit.h"

constexpr int SCENE5_KEYS = 5;
constexpr uint32_t SCENE5_CAPTION_ORIGIN = 210;
constexpr int SCENE5_ELEMENTS = 14;
constexpr int SCENE5_SYMBOLS = 22;  // symbols in flight at once

struct Scene5State {
  uint8_t output[768];  // what is shown: A blended toward B, the probe's rim on top
  uint8_t normal[768];  // palette A, its two bands turning
  uint8_t bright[768];  // palette B, the picture's ramp shifted up
  Texture sun;          // 320 x 200 from "images\soleil.raw"
  int sun_created;
  Camera camera;
  CameraKey keys[SCENE5_KEYS];
  CaptionScript script;  // blank lines: the scene's timeline
  SceneLoop rumble;      // "audios\gronde.wav" with its start and fade-out cues
  SampleId breath;       // "audios\souffle.wav"
  int breath_played;
  int snapshot_taken;
};

extern Scene5State scene5;
extern const char* const scene5_elements[SCENE5_ELEMENTS];

void scene5_begin();
void scene5_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene5_end();

// The weight of palette B in the shown palette at elapsed ticks, 0..0.8.
float scene5_shimmer(uint32_t elapsed);
// The probe's base point on screen d ticks after it starts rising (d >= 0).
int32_t scene5_probe_y(uint32_t d);
// The probe rim's glow 0..256 at caption line `line`, `since` ticks after the sixth line
// started: 0 before the sixth line, then pulsing with a period of 294 ticks.
int32_t scene5_rim_glow(int line, uint32_t since);

// Symbol i of the burst c3 ticks after the fourth line starts, around the Sun centre (cx, cy):
// 1 with its place, colour and text when it is in flight, 0 before its start.
struct Scene5Symbol {
  int32_t x, y;  // where the symbol's 16 x 16 cell is centred
  uint8_t colour;
  const char* text;
};
int scene5_symbol(uint32_t c3, int i, int32_t cx, int32_t cy, Scene5Symbol* out);
