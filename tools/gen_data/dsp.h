// Signal building blocks for the synthesised sounds: filters, oscillators'
// helpers, envelopes, seamless loop joins and peak normalisation.
// Floating point throughout: these run once at build time, not in the show.
#pragma once

#include "tools/gen_data/gen_common.h"

#include <vector>

// One-pole low-pass: y += a (x - y).
struct OnePole {
  double a = 1.0;
  double y = 0.0;
};
void onepole_set(OnePole& f, double cutoff_hz, double rate);
double onepole_run(OnePole& f, double x);

// Second-order section (direct form I), coefficients from the usual
// bilinear-transform formulas for resonant low-pass, high-pass and band-pass.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
void biquad_lowpass(Biquad& f, double hz, double q, double rate);
void biquad_highpass(Biquad& f, double hz, double q, double rate);
// Band-pass with 0 dB gain at the centre.
void biquad_bandpass(Biquad& f, double hz, double q, double rate);
double biquad_run(Biquad& f, double x);

// Attack-then-exponential-decay envelope at time t (s); 0 before 0.
double env_strike(double t, double attack, double decay);
// Raised-cosine fade in over [0, in] and out over [len - out, len].
double env_fades(double t, double len, double in, double out);

// Joins the end of a rendered stretch to its start: buffer holds
// (frames + overlap) x channels samples; the first `overlap` frames are
// replaced by an equal-power crossfade from the tail beyond `frames`, then
// the buffer is cut to `frames`. For uncorrelated material (noise) the level
// stays even through the join and the wrap from the last frame to the first
// is an ordinary step of the signal.
void loop_join(std::vector<double>& buffer, int channels, int frames, int overlap);

// Scales so that the largest absolute sample equals peak.
void normalise_peak(std::vector<double>& buffer, double peak);

// Soft saturation, for warmth on low thumps.
double soft_clip(double x);
