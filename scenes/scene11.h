// Scene 11, the sphere of atoms and the day counter: 120 atoms on a turning sphere, lit from
// the left beside three faint arcs, each a blue nucleus with two satellites until, one by one,
// it turns into an orange dot throwing off two sparks (every sixth with an "H"); faint streaks;
// a day counter racing up exponentially; a ticking clock and a wind loop; the blue turning warm.
#pragma once

#include <cstdint>

#include "gfx/caption.h"
#include "scenes/scene_kit.h"

constexpr int SCENE11_ATOMS = 120;

struct Atom {
  float x, y, z;       // on the unit sphere
  int32_t phase;       // the satellites' angle offset, 0..1023
  double switch_time;  // scene seconds at which the atom changes
};

struct Scene11State {
  CaptionScript script;  // five blank lines: the scene's timeline from tick 210
  Atom atoms[SCENE11_ATOMS];
  uint8_t palette[768];  // this frame's colours (P)
  uint8_t initial[768];  // the palette as built (P0)
  uint8_t warm[768];     // P0 with the nuclei warm (P1)
  SceneLoop tick;        // "audios\tictac.wav"
  SceneLoop wind;        // "audios\vent.wav"
  int snapshot_taken;
};

extern Scene11State scene11;

void scene11_begin();
void scene11_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene11_end();

// Atom i turned by angle radians about the vertical axis, on the sphere of radius 70 around
// (200, 96): its screen point, and its depth (negative on the far side).
float project_atom(int i, double angle, int32_t* x, int32_t* y);
// The atoms of the Fibonacci sphere with their phases and switch times, as the begin step sets them.
void build_atoms(Atom* atoms);
// The day counter's text at scene seconds t: "JOUR 1", then "JOUR n" with n = trunc(e^(t/2)).
void day_counter_text(double t, char* out, int capacity);
