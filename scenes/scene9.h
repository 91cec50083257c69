// Scene 9, the voyage map: the probe crosses a long dark strip map of the outer solar system
// with the camera following it, a status bar counting the distance and the radio delay, the
// signal beeping, the impact and a sweep of lines at the termination shock, and the first two
// caption lines typed as a terminal in a darkened panel.
#pragma once

#include <cstdint>

#include "audio/samples.h"
#include "engine/camera.h"
#include "engine/texture.h"
#include "gfx/caption.h"
#include "gfx/image.h"
#include "scenes/scene_kit.h"

constexpr uint32_t SCENE9_DURATION = 2217;
constexpr uint32_t SCENE9_CAPTION_ORIGIN = 175;  // ticks
constexpr int32_t SCENE9_MAP_WIDTH = 2560;
constexpr int32_t SCENE9_MAP_HEIGHT = 240;
// Past the wavy band, inside the last view of the map (its columns 2239..2558): the label of
// the interstellar medium, 168 pixels wide, and the first of the three far probes, 64 pixels
// apart going down to the right, the third clear below the label.
constexpr int32_t SCENE9_MEDIUM_LABEL_X = 2386;
constexpr int32_t SCENE9_MEDIUM_LABEL_Y = 150;
constexpr int32_t SCENE9_FAR_PROBE_X = 2408;
constexpr int SCENE9_STATUS_BYTES = 80;

struct Scene9State {
  uint8_t base_palette[768];  // 40..159 the dimmed copies of 0..39 and 160..239
  uint8_t dim_table[256];     // what dim_rect turns each colour into
  Texture map;                // 2560 x 240, clamped: x = 200 + 18 per UA
  int map_created;
  Image sheet;  // the shared sprite sheet: the probes
  int sheet_loaded;
  Camera camera;
  CaptionScript script;
  SceneLoop ambience;  // its cue words: ambience started, fade-out started
  SampleId signal;
  SampleId impact;
  uint32_t last_signal;  // tick of the last beep
  int snapshot_taken;
  int impact_played;
};

extern Scene9State scene9;
// The caption: six lines, '|' between them, typed as a terminal.
extern const char SCENE9_CAPTION[];

void scene9_begin();
void scene9_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene9_end();

// A darker, slightly blue-green copy of one colour (R, G, B).
void dim_colour(uint8_t out[3], const uint8_t in[3]);
// Entries 40..79 and 80..159 of the scene's palette and the table that maps onto them.
void build_dim_table();
// Every back-buffer pixel of the rectangle (inclusive, clipped) through the dim table.
void dim_rect(int x0, int y0, int x1, int y1);
// The probe's map x at tick t of a scene of the duration: 150 up to 2500.
int32_t voyage_position(uint32_t t, uint32_t duration);
// The probe's distance in tenths of UA at map x (0 before the first marker's origin).
int32_t voyage_distance(int32_t x);
// The status bar's text for a distance in tenths of UA.
void voyage_status_text(int32_t distance, char out[SCENE9_STATUS_BYTES]);
void draw_distance_marker(int32_t ox, int32_t oy, int32_t ua, const char* name, uint8_t colour);
// Tile callback of the map texture.
void draw_voyage_map(int32_t ox, int32_t oy);
