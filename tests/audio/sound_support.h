// Shared helpers of the sound tests: a simulated virtual PC with the sound card plugged in, a
// WAV file builder for small fixtures, and temporary files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/machine.h"

namespace sound_test {

constexpr MachineTime FRAME_UNITS = TIME_UNITS_PER_SECOND / 22050;  // a little under one frame

// A simulated machine with the DMA controllers and the card. BLASTER is the user's own when
// `blaster` is given, otherwise the boot default applies when `output` is true.
inline void start_machine(const char* blaster, bool output = true) {
  if (blaster)
    setenv("BLASTER", blaster, 1);
  else
    unsetenv("BLASTER");
  MachineConfig config{};
  config.simulated = true;
  config.display = false;
  config.sound_output = output;
  machine_init(config);
}

inline void advance_ms(uint32_t ms) { machine_sim_advance(MachineTime(ms) * TIME_UNITS_PER_SECOND / 1000); }
inline void advance_frames(uint64_t frames) {
  machine_sim_advance(MachineTime(frames * TIME_UNITS_PER_SECOND / 22050));
}

struct WavSpec {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint32_t fmt_size = 16;       // 18 adds an extension size field
  int32_t declared_data = -1;   // data chunk size; -1: the size of `data`
  bool odd_list_first = false;  // a LIST chunk of odd size before "fmt "
  bool data_before_fmt = false;
};

inline void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
inline void put_tag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(tag[i]));
}
inline void append(std::vector<uint8_t>& v, const std::vector<uint8_t>& more) {
  for (uint8_t b : more) v.push_back(b);
}

// A RIFF/WAVE file around the raw sample bytes `data`.
inline std::vector<uint8_t> make_wav(const WavSpec& wav, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> fmt;
  put16(fmt, wav.format);
  put16(fmt, wav.channels);
  put32(fmt, wav.rate);
  put32(fmt, wav.rate * wav.channels * wav.bits / 8);
  put16(fmt, wav.channels * wav.bits / 8);
  put16(fmt, wav.bits);
  while (fmt.size() < wav.fmt_size) fmt.push_back(0);
  std::vector<uint8_t> body;
  put_tag(body, "WAVE");
  auto add_fmt = [&] {
    put_tag(body, "fmt ");
    put32(body, wav.fmt_size);
    append(body, fmt);
    if (wav.fmt_size & 1) body.push_back(0);
  };
  auto add_data = [&] {
    put_tag(body, "data");
    put32(body, wav.declared_data >= 0 ? uint32_t(wav.declared_data) : uint32_t(data.size()));
    append(body, data);
    if (data.size() & 1) body.push_back(0);
  };
  if (wav.odd_list_first) {
    put_tag(body, "LIST");
    put32(body, 3);
    body.push_back('a');
    body.push_back('b');
    body.push_back('c');
    body.push_back(0x7F);  // the pad byte: read as data it would shift the walk
  }
  if (wav.data_before_fmt) {
    add_data();
    add_fmt();
  } else {
    add_fmt();
    add_data();
  }
  std::vector<uint8_t> file;
  put_tag(file, "RIFF");
  put32(file, uint32_t(body.size()));
  append(file, body);
  return file;
}

inline std::vector<uint8_t> pcm16(const std::vector<int16_t>& frames) {
  std::vector<uint8_t> v;
  for (int16_t f : frames) put16(v, uint16_t(f));
  return v;
}

// A file in a per-process temporary folder; removed by the caller when it matters.
inline std::string temp_path(const std::string& name) {
  std::string dir = "/tmp/sound_test_" + std::to_string(getpid());
  std::string mk = "mkdir -p " + dir;
  if (std::system(mk.c_str()) != 0) return name;
  return dir + "/" + name;
}

inline std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = temp_path(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

}  // namespace sound_test
