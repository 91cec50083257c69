// Test helpers for the module player: reading a 16-bit PCM WAV (what openmpt123 writes),
// rendering a module with our player, running openmpt123, and comparing two renderings by
// their 20 ms RMS envelopes and by their pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Mono 16-bit samples of a PCM WAV file; empty when it cannot be read.
std::vector<int16_t> wav_read_mono16(const std::string& path, int* rate = nullptr);

// Our player: module_read, then render `frames` frames at the module layer's rate. Returns the
// reader's result in *result.
std::vector<int16_t> module_render_file(const std::string& path, uint32_t frames, int* result);

// openmpt123 at 22050 Hz mono 16-bit for the first `seconds`, with its two sides summed (not
// averaged) as a mono mix does; empty when it fails.
std::vector<int16_t> openmpt_render_file(const std::string& path, int seconds, const std::string& out_wav);

struct EnvelopeComparison {
  double correlation;  // Pearson correlation of the two RMS envelopes
  double level_db;     // median of 20 log10(ours / reference) over windows where both sound
  int windows;         // windows compared
  int loud_windows;    // windows that entered the level median
  int ours_only;       // windows where ours sounds and the reference is silent
  int reference_only;  // windows where the reference sounds and ours is silent
  int level_within;    // loud windows whose levels are within 1 dB of each other
  int level_far;       // loud windows whose levels are more than 6 dB apart
  double variation;    // the reference envelope's standard deviation over its mean
};
// Windows of `window` frames over the common length.
EnvelopeComparison compare_envelopes(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref,
                                     int window);

// The fundamental of `n` frames at `rate` from their upward zero crossings (with a little
// hysteresis, interpolated between frames): the crossings per second over the span from the
// first to the last. 0 when there are fewer than three, or when the frames are near silence.
double window_pitch_hz(const int16_t* frames, int n, int rate);

struct PitchComparison {
  int windows;          // windows where both sides have a pitch
  int within;           // windows where they are within 25 cents (a quarter of a semitone)
  int close;            // windows where they are within 5 cents
  double median_cents;  // median of the absolute differences
  double worst_cents;
};
// Windows of `window` frames over the common length, at 22050 Hz.
PitchComparison compare_pitches(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref,
                                int window);
