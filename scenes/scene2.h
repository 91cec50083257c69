// Scene 2, the probe breathing: a dark probe with two soft glows that swell and fade with a
// looped breath, a sparse star field behind it and a brighter copy of its outline floating in
// front, seen through a camera that starts close between the glows and pulls back.
#pragma once

#include <cstdint>

#include "engine/camera.h"
#include "engine/keyframes.h"
#include "engine/texture.h"
#include "gfx/caption.h"
#include "scenes/scene_kit.h"

constexpr int SCENE2_KEYS = 6;
constexpr uint32_t SCENE2_BREATH_MS = 4200;  // one breath cycle of the glow and the sample
constexpr uint32_t SCENE2_CAPTION_ORIGIN = 245;

struct Scene2State {
  uint8_t base_palette[768];  // entries 48..63 rewritten every frame (the glows)
  Texture stars;              // 320 x 200, repeating
  Texture probe;              // 640 x 480, silhouette and glows, coverage for key 0
  Texture outline;            // 640 x 480, the floating outline copy, coverage for key 0
  int stars_created, probe_created, outline_created;
  Camera camera;
  CameraKey keys[SCENE2_KEYS];
  CaptionScript script;  // blank lines: the scene's timeline
  SceneLoop breath;      // "audios\souffle.wav" with its start and fade-out cues
  int snapshot_taken;
};

extern Scene2State scene2;

void scene2_begin();
void scene2_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene2_end();

// A filled ellipse as a 24-gon.
void fill_ellipse24(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint8_t colour);
// The three layers, drawn with the tile offset (x, y) added to every coordinate.
void draw_probe_stars(int32_t x, int32_t y);
void draw_probe_with_glows(int32_t x, int32_t y);
void draw_probe_outline_layer(int32_t x, int32_t y);

// The breath envelope 0..256 at b ms into a cycle (0..4199): in over 1.7 s, out over 2.5 s.
int32_t scene2_breath_envelope(uint32_t b);
// Entries 48..63 of palette for envelope f.
void scene2_glow_colours(uint8_t* palette, int32_t f);
// The ms into the breath cycle the glow follows at elapsed ticks: the sample's own position
// while it plays, else the scene clock.
uint32_t scene2_breath_clock(uint32_t elapsed);
