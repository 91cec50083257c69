// Scene 3, the solar-system map with its comets: a flat map of the planets' rings over a slowly
// parallaxing star field, five comets on Kepler orbits with tails pointing away from the Sun,
// the camera's flight from the viewer's position out to the whole map and back, then the
// distance from the fifth comet to the viewer and the camera following that comet.
#pragma once

#include <cstdint>

#include "audio/samples.h"
#include "engine/camera.h"
#include "engine/keyframes.h"
#include "engine/texture.h"
#include "gfx/caption.h"
#include "gfx/image.h"
#include "scenes/scene_kit.h"

// One comet's orbit around the Sun at the map's (640, 400).
struct Orbit {
  double a;       // semi-major axis, map pixels
  double e;       // eccentricity, 0 <= e < 1
  double omega;   // direction of the perihelion, radians (x right, y down)
  double period;  // seconds
  double t0;      // perihelion passage, seconds of scene time
};

constexpr int SCENE3_COMETS = 5;
constexpr int SCENE3_KEYS = 6;
constexpr int SCENE3_CAPTION_ORIGIN = 210;  // ticks: the timeline starts here
constexpr int SCENE3_SUN_X = 640;
constexpr int SCENE3_SUN_Y = 400;
constexpr int SCENE3_PIXELS_PER_UA = 90;

struct Scene3State {
  uint8_t base_palette[768];
  Texture stars;  // 320 x 200, repeated
  int stars_created;
  Texture map;  // 1280 x 800, the Sun at (640, 400)
  int map_created;
  Image sheet;  // the shared sprite sheet: the comet heads
  int sheet_loaded;
  Camera camera;
  CameraKey keys[SCENE3_KEYS];
  Orbit comets[SCENE3_COMETS];
  CaptionScript script;  // blanks only: the scene's timeline
  SceneLoop ambience;    // its cue words: ambience started, fade-out started
  SampleId chime;
  int follow_started;
  int snapshot_taken;
  int chime_played;
  int32_t moi_x, moi_y;  // the viewer on the third ring
};

extern Scene3State scene3;
// The timeline's five lines, in blanks.
extern const int SCENE3_LINE_LENGTHS[5];

void scene3_begin();
void scene3_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene3_end();

// Map position of the body on the orbit at t seconds: Kepler's equation by six Newton steps.
void orbit_position(const Orbit& orbit, double t, double* x, double* y);
// Tile callbacks of the two textures.
void draw_map_stars(int32_t x, int32_t y);
void draw_solar_map(int32_t x, int32_t y);
// A comet's tail length in screen pixels at a zoom and a distance r (map pixels) from the Sun.
int32_t comet_tail_length(int32_t zoom, double r);
// "%d,%d UA": the distance from the map point to the viewer, in tenths truncated.
void moi_distance_label(double x, double y, char out[24]);
