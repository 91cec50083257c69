// Scene 8, the heliosphere: solar wind streaming from a central body (the probe, for a while a
// small sun) out to the termination shock, where it slows and turns orange, up to the
// heliopause with its tail; interstellar wind flowing around it; a pointer naming the shock;
// at the end the bubble parting in two. A wind loop throughout.
#pragma once

#include <cstdint>

#include "gfx/caption.h"
#include "scenes/scene_kit.h"

constexpr int HELIOSPHERE_MAX_BUBBLES = 2;

struct Scene8State {
  uint8_t base_palette[768];
  CaptionScript script;  // six blank lines: the scene's timeline from tick 175
  SceneLoop wind;        // "audios\vent.wav" and its start and fade-out cues
  int snapshot_taken;
  // This frame's bubbles: centres and scales (256 = the nominal size).
  int32_t xs[HELIOSPHERE_MAX_BUBBLES];
  int32_t ys[HELIOSPHERE_MAX_BUBBLES];
  int32_t scales[HELIOSPHERE_MAX_BUBBLES];
  int bubble_count;  // 1 or 2
};

extern Scene8State scene8;

void scene8_begin();
void scene8_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene8_end();

// The boundaries' radii in pixels at an angle (1024ths of a turn), egg-shaped toward the right:
// the shock 52..78 and the heliopause 72..152 at scale 256.
int32_t shock_radius(int32_t angle, int32_t scale);
int32_t pause_radius(int32_t angle, int32_t scale);
// One bubble: solar wind, both boundaries, the central body (body 0 the sun .. 256 the probe).
void draw_heliosphere(int32_t cx, int32_t cy, int32_t scale, uint32_t time, int32_t body, uint32_t salt);
// The 110 outside particles, pushed out of each of the count bubbles.
void draw_interstellar_wind(uint32_t time, int count, const int32_t* xs, const int32_t* ys,
                            const int32_t* scales);
// A line from (px, py) to the label's corner, then the label at (x, y).
void draw_pointer_label(int32_t x, int32_t y, int32_t px, int32_t py, const char* text);
