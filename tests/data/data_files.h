// Helpers for the data-file tests: running the generator into a fresh
// folder, and decoding WAV files independently of the show's
// own loader (so the two can be checked against each other).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The folder the build wrote the data files into, beside the program.
const std::string& data_dir();
// Runs gen_data into a new temporary folder; returns the folder, or "" if it failed.
std::string data_generate(const char* tag);

// What a RIFF/WAVE PCM file holds, parsed strictly by its chunk structure.
struct WavFile {
  bool ok = false;      // every check of wav_parse passed
  std::string problem;  // the first failed check
  int channels = 0;
  int rate = 0;
  int bits = 0;
  uint32_t frames = 0;
  std::vector<std::vector<int>> channel;  // per channel, as signed 16-bit values
  std::vector<int> mono;                  // (left + right) / 2, as the mixer hears it
};

WavFile wav_parse(const std::vector<uint8_t>& bytes);

// One sound of the show: its file and what the scenes expect of it.
struct SoundRole {
  const char* name;
  bool looped;         // played with the loop flag
  double min_seconds;  // length limits from the scenes' timing
  double max_seconds;
};

extern const SoundRole SOUND_ROLES[15];
