// A compact S3M writer for tests and benchmarks: builds small Scream Tracker 3 modules in memory (header,
// channel settings, orders, instruments with their sample data, packed patterns) and writes
// them to temporary files (support/temp_files), so each test can make the module that
// shows its case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct S3mCell {
  int channel = 0;
  uint8_t note = 255;      // octave << 4 | semitone, 254 cut, 255 none
  uint8_t instrument = 0;  // 0 none
  int volume = -1;         // -1 none
  char command = 0;        // 'A'..'Z', 0 none
  uint8_t info = 0;
};

struct S3mSample {
  std::vector<uint8_t> data;  // the bytes as stored in the file (per the module's sample format)
  uint32_t length = 0;        // samples; 0 takes data.size() / bytes per sample
  uint32_t loop_begin = 0, loop_end = 0;
  bool loop = false;
  bool sixteen_bit = false;
  bool stereo = false;
  uint8_t volume = 64;
  uint32_t rate = 8363;
  uint8_t type = 1;
  uint8_t packing = 0;
};

struct S3mModule {
  uint16_t version = 0x1320;  // tracker version (mode selection)
  uint16_t flags = 0;
  uint16_t sample_format = 2;  // 1 signed, 2 unsigned
  uint8_t global_volume = 64;
  uint8_t speed = 6;
  uint8_t tempo = 125;
  uint8_t master_volume = 127;  // 127 makes a channel's level equal to its volume
  uint8_t channels[32];         // settings; the constructor enables channels 0..15
  std::vector<uint8_t> orders{0, 255};
  std::vector<S3mSample> samples;
  std::vector<std::vector<S3mCell>> patterns;  // each: cells with a row number (see add)
  std::vector<std::vector<int>> rows;          // row of each cell, parallel to patterns
  S3mModule();
  // Adds a cell at (pattern, row); patterns are created as needed.
  void add(int pattern, int row, const S3mCell& cell);
  int pattern_count = 0;  // at least this many patterns are written
};

uint8_t s3m_note(int semitone, int octave);
// A looped or one-shot 8-bit unsigned sample: a square wave of the given period in samples.
S3mSample s3m_square(uint32_t length, uint32_t period, bool loop);
// A constant 8-bit unsigned sample (DC), handy to read levels straight from the output.
S3mSample s3m_constant(uint32_t length, uint8_t value, bool loop);

std::vector<uint8_t> s3m_build(const S3mModule& m);
// Writes the module to a file in the process's scratch folder and returns its path.
std::string s3m_write(const S3mModule& m, const std::string& name);
std::string s3m_write_bytes(const std::vector<uint8_t>& bytes, const std::string& name);
