// Scene 1, the termination shock: particle streaks racing right into a red front line that
// slows them down, the impact (a white flash, a shake and the word "CHOC" cooling from
// yellow-white to dark red), then "TERMINAL" typed in green under it.
#pragma once

#include <cstdint>

#include "engine/camera.h"
#include "engine/texture.h"
#include "gfx/palette.h"
#include "scenes/scene_kit.h"

constexpr uint32_t SCENE1_TICKS = 1050;

struct Scene1State {
  Palette base_palette;  // streaks 16..23, dots 24..31, front 32
  Palette hot_palette;   // the base with "CHOC" yellow-white in 48..63
  Palette cool_palette;  // the base with "CHOC" orange to dark red in 48..63
  Palette white_palette;
  Palette work_palette;  // this frame's colours before the fade
  Texture word_texture;  // 160 x 40: "CHOC" in 48..63 with its shadow in 1, the rest 0
  int word_created;
  SceneFrameCopy frame_copy;  // the frame redrawn through the shake camera
  Camera word_camera;
  Camera shake_camera;
  SceneLoop wind;  // its cues: wind started, wind fade-out started
  SampleId impact;
  int snapshot_taken;
  int letters_shown;  // 0..8 letters of "TERMINAL" clicked for
  int impact_happened;
  // The front's course over the scene's ticks, for the streaks to flow on while it moves.
  StreakStretch front_stretches[SCENE1_TICKS];
  int front_stretch_count;
};

extern Scene1State scene1;

void scene1_begin();
void scene1_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene1_end();

// The tile callback that draws "CHOC" with its shadow into the word texture.
void draw_choc_word(int32_t x, int32_t y);
// Letter pixels (48) of the word texture take 48..63 from their top row to their bottom row.
void shade_word_rows();
// The front line's x at t milliseconds: off screen, easing in from 340 to 214, then swaying.
int32_t shock_x_at(uint32_t t_ms);
// The stretches of ticks 0 .. SCENE1_TICKS - 1 over which the front stands still; their count.
int scene1_front_stretches(StreakStretch out[SCENE1_TICKS]);
