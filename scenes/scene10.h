// Scene 10, NOUS and AUTRES: the word "NOUS" as a cloud of points among ten sprites over faint
// stars, swelling at an exponentially growing scale while its points scatter and warm and the
// whole picture turns about the centre; "AUTRES" drifting off as it fades, a small warm star
// born in the centre, a burst of streaks; a space ambience and three chimes.
#pragma once

#include <cstdint>

#include "engine/camera.h"
#include "gfx/caption.h"
#include "gfx/image.h"
#include "scenes/scene_kit.h"

constexpr int SCENE10_MAX_POINTS = 700;

struct Scene10State {
  CaptionScript script;  // six blank lines: the scene's timeline from tick 210
  uint8_t palette[768];  // the scene palette (A)
  uint8_t cool[768];     // entries 16..31: the cloud's colours at scale 1 (B)
  uint8_t warm[768];     // entries 16..31: its colours once swollen (C)
  uint8_t blend[768];    // B toward C at this frame's scale
  SceneLoop ambience;    // "audios\espace.wav" and its start and fade-out cues
  SampleId chime;        // "audios\cristal.wav"
  Image sheet;           // the shared sprite sheet
  int sheet_loaded;
  int point_count;                      // 0..700
  int16_t point_x[SCENE10_MAX_POINTS];  // relative to the screen centre at scale 1
  int16_t point_y[SCENE10_MAX_POINTS];
  SceneFrameCopy frame_copy;  // the frame, turned about the centre
  Camera camera;
  int line_cue;  // the last line announced + 1
  int snapshot_taken;
};

extern Scene10State scene10;

void scene10_begin();
void scene10_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene10_end();

// The group's scale (256 = 1:1) at c caption ticks: 256 e^(0.11 c / 70), at most 102400.
int32_t nous_scale(uint32_t c);
// The points of "NOUS" from the glyph sheet, as the begin step builds them (0 without the file).
int build_nous_cloud(int16_t* xs, int16_t* ys, int capacity);
