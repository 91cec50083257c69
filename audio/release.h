// The release of a stopped voice. A voice that stops while it still sounds (stopped, freed,
// taken for a new sample, faded to 0 at once) would drop from its last value to silence between
// two frames: a click. Instead the frames it would have played next are copied at the stop,
// faded linearly to nothing over a few milliseconds, into a small ring that the mixing loop
// adds after the voices. The voice itself is free at once, so starts, stealing, queries and
// frees behave as without it; only the mixed sound differs, and only after a stop.
// Main line only, like the voices (audio/voice.h).
#pragma once

#include <cstdint>

struct MixerVoice;

constexpr uint32_t RELEASE_MS = 5;
constexpr uint32_t RELEASE_CAPACITY = 256;  // frames: 5 ms up to a mix rate of 51200 Hz

struct ReleaseRing {
  int32_t frames[RELEASE_CAPACITY];  // faded ends still to be heard, summed; 0 where none
  uint32_t head;                     // the frame the next mixed block starts with
  uint32_t left;                     // frames from head that may hold sound; 0 = nothing pending
};

extern ReleaseRing release_ring;

// Frames a release lasts at the current mix rate (RELEASE_MS, at least 1, at most the capacity).
uint32_t release_frames();
// Forgets every pending release (mixer_init).
void release_reset();
// Call before an active voice is stopped or reused: when it has sounded, the frames it would
// play next (its sample, loop, volume and ramp followed exactly) are added to the ring, faded
// from full to nothing. Nothing happens for a voice that has not been mixed yet.
void release_voice(const MixerVoice& voice);
// Adds the pending releases onto out[0..n), saturating, and consumes them.
void release_mix(int16_t* out, uint32_t n);
