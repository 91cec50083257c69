// RIFF/WAVE files for tests and benchmarks: the bytes of a file around given sample data, in a
// chosen shape (PCM 8 or 16 bits, any channel count and rate, and the odd layouts a loader must
// walk or refuse), kept in memory for tests that damage a header, or written to a path.
// Leans on support/temp_files for the writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavShape {
  uint16_t format = 1;  // 1: integer PCM
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint32_t fmt_size = 16;       // 18 adds an extension size field, zero
  int32_t declared_data = -1;   // the size the data chunk claims; -1: the size of the data given
  bool odd_list_first = false;  // a LIST chunk of odd size, with its pad byte, before "fmt "
  bool data_before_fmt = false;
};

// The whole file around the raw sample bytes `data` (frames interleaved, 8-bit unsigned or
// 16-bit little-endian signed, as `shape` says); odd chunks get their pad byte.
std::vector<uint8_t> wav_bytes(const WavShape& shape, const std::vector<uint8_t>& data);

// 16-bit samples as little-endian bytes, for wav_bytes.
std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples);

// wav_bytes written to `path`; false when the file cannot be written.
bool write_wav(const std::string& path, const WavShape& shape, const std::vector<uint8_t>& data);
