// Scene 4, two probes parting: a star field streaming outward from the centre, slowing over the
// scene; two probes in double rings drifting apart ever faster; a heartbeat whose beats grow
// further apart, flashing the rings; the distance in light years growing exponentially.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/caption.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "scenes/scene_kit.h"

struct Scene4State {
  Palette base_palette;       // stars 16..31, rings 32..35, number 36, label 37, sprites 160..239
  uint8_t resting_rings[12];  // entries 32..35 as built, between beats
  Image sheet;
  int sheet_loaded;
  CaptionScript script;  // blanks only: times the snapshot and the right probe's second sprite
  SceneLoop ambience;    // its cues: ambience started, ambience fade-out started
  SampleId heartbeat;
  uint32_t beats;      // beats so far
  uint32_t next_beat;  // elapsed tick of the next beat
  int snapshot_taken;
};

extern Scene4State scene4;

void scene4_begin();
void scene4_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene4_end();

// The distance flown after t seconds of a flight lasting duration seconds; the speed falls
// linearly from 900 to 90 units per second.
double flight_distance(double t, double duration);
// The light-year count as shown: "%d,%05d A.L." below 10, whole years ("%" PRId64 " A.L.") from 10 on.
void format_light_years(double v, char* out, size_t size);
