// RIFF/WAVE PCM writer for the generated sounds: 8- or 16-bit, mono or
// stereo, from floating-point samples in -1..1.
#pragma once

#include <cstdint>
#include <vector>

// A rendered sound before it is quantised: interleaved samples in -1..1.
struct GenSound {
  const char* name;             // file name under audios/, lower case
  int rate;                     // Hz
  int bits;                     // 8 or 16
  int channels;                 // 1 or 2
  bool looped;                  // the scenes play it with the loop flag
  std::vector<double> samples;  // frames x channels, interleaved left first
};

// The complete file: "RIFF", "WAVE", a 16-byte "fmt " chunk and "data"
// (with its pad byte when the data size is odd). 8-bit output is dithered
// from a fixed seed, so the bytes are the same on every run.
std::vector<uint8_t> wav_encode(const GenSound& sound);
