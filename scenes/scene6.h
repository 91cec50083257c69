// Scene 6, the oxygen atom: over a flowing red plasma, sixteen nucleons fly in one by one and
// settle into a quivering nucleus; a chime, a white ring, the element box and the counts; two
// dashed electron orbits; then the nucleus dims, the probe rises among streaming sparks, and
// the atom flies apart. A low rumble loops throughout; the caption is a timeline of blanks.
#pragma once

#include <cstdint>

#include "audio/samples.h"
#include "gfx/caption.h"
#include "gfx/font.h"
#include "scenes/scene_kit.h"

constexpr int SCENE6_NUCLEONS = 16;
constexpr uint32_t SCENE6_CAPTION_ORIGIN = 175;  // elapsed tick at which the timeline starts
constexpr int SCENE6_CENTRE_X = 160;             // the nucleus and its orbits
constexpr int SCENE6_CENTRE_Y = 84;

struct Scene6State {
  uint8_t palette[768];    // what is shown: plasma entries copied from reference every frame
  uint8_t reference[768];  // its plasma entries 64..191 turn one step per frame
  uint8_t* plasma;         // 320 x 200 picture of entries 64..191, or none
  BitmapFont font;         // the glyph sheet of the element's letter
  int font_loaded;
  int32_t home_x[SCENE6_NUCLEONS], home_y[SCENE6_NUCLEONS];
  CaptionScript script;
  SceneLoop rumble;
  SampleId chime, breath;
  uint32_t complete_tick;  // caption tick at which the last nucleon arrived
  int snapshot_taken, breath_played, complete;
};

extern Scene6State scene6;

// The timeline's line lengths in blanks.
extern const int SCENE6_TIMELINE[5];

void scene6_begin();
void scene6_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene6_end();

// Caption tick at which nucleon i settles at home (the timeline must be prepared).
uint32_t nucleon_arrival(int i);
// A point at angle on a tilted orbit around the nucleus: an ellipse of the radius squashed to
// flatness/256 vertically, then turned by turn.
void orbit_point(int32_t radius, int32_t flatness, int32_t turn, int32_t angle, int32_t* out_x,
                 int32_t* out_y);
// The plasma's value at (x, y), 64..191.
uint8_t scene6_plasma_value(int x, int y);
// The plasma's colours, entries 64..191 of palette: a ramp from dark red to dusky pink and back.
void scene6_plasma_colours(uint8_t* palette);
// The sixteen home positions, index 0 at the centre, 1..5 on a ring of 8, 6..15 on a ring of 16.
void scene6_nucleon_homes(int32_t x[SCENE6_NUCLEONS], int32_t y[SCENE6_NUCLEONS]);
