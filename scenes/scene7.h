// Scene 7, rain then cracked ground: the probe stands on a low horizon under a dark sky, rain
// streaks fly in the wind and drops fall and splash, some with a drip; just before the fourth
// caption line the picture dips to black and cuts to a dry cracked ground seen from above,
// shimmering in the heat, over which the camera glides and turns while it cracks now and then;
// with the last line the glowing outline of the probe rises. A wind loops throughout. The third
// caption line is the scene's one sentence; the other lines are blanks timing the scene.
#pragma once

#include <cstdint>

#include "audio/samples.h"
#include "engine/camera.h"
#include "engine/keyframes.h"
#include "engine/texture.h"
#include "gfx/caption.h"
#include "gfx/image.h"
#include "scenes/scene_kit.h"

constexpr uint32_t SCENE7_CAPTION_ORIGIN = 175;  // elapsed tick at which the caption starts
constexpr int SCENE7_LINES = 6;
constexpr int SCENE7_SENTENCE_LINE = 2;  // the one line with words
constexpr int SCENE7_GROUND_WIDTH = 640;
constexpr int SCENE7_GROUND_HEIGHT = 400;
constexpr int SCENE7_CAMERA_KEYS = 4;

struct Scene7State {
  uint8_t palette[768];
  Texture ground;  // the cracked ground, repeating
  int ground_created;
  Image sheet;  // drops and splashes
  int sheet_loaded;
  Camera camera;
  CameraKey keys[SCENE7_CAMERA_KEYS];
  CaptionScript script;
  SceneLoop wind;
  SampleId drop, crack;
  uint32_t last_crack, last_drop;  // elapsed ticks at which the sounds last started
  int snapshot_taken;
};

extern Scene7State scene7;

// The sentence of the third line (UTF-8), and each line's length in bytes.
extern const char SCENE7_SENTENCE[];
extern const int SCENE7_LINE_BYTES[SCENE7_LINES];

void scene7_begin();
void scene7_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene7_end();

// The whole caption text: blank lines of their lengths with the sentence as the third, '|'
// between them. out must hold SCENE7_CAPTION_BYTES.
constexpr int SCENE7_CAPTION_BYTES = 512;
void scene7_caption_text(char* out);

// One branching crack drawn offset by (ox, oy): a random walk of 7-pixel steps from (x, y),
// with side cracks at right angles half as long while depth lasts.
void draw_crack(int32_t ox, int32_t oy, int32_t x, int32_t y, int32_t angle, int32_t steps, int32_t depth,
                uint32_t salt);
// The ground texture's render callback; (x, y) is the tile offset.
void draw_cracked_ground(int32_t x, int32_t y);
// Shifts each screen row sideways by the heat shimmer of the elapsed tick, without wrapping.
void scene7_shimmer(uint32_t elapsed);
