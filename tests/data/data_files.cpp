// Generator runs, file reading and an independent WAV parser for the tests.
#include "tests/data/data_files.h"

#include "support/temp_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

const SoundRole SOUND_ROLES[15] = {
    // The key click sounds for every typed letter, 25 ms apart: keep it short.
    {"touche", false, 0.01, 0.08},
    {"vent", true, 2.0, 20.0},
    {"choc", false, 0.5, 4.0},
    // One breath cycle: scene 2's glow runs on a 4.2 s period.
    {"souffle", true, 4.2, 4.2},
    {"espace", true, 2.0, 20.0},
    // Beats come at least 70 ticks (1 s) apart.
    {"coeur", false, 0.3, 1.0},
    {"cristal", false, 0.5, 5.0},
    {"gronde", true, 2.0, 20.0},
    // Drops may follow each other after 10 ticks; a longer tail would pile up.
    {"goutte", false, 0.05, 0.5},
    // Cracks are more than 85 ticks apart.
    {"craque", false, 0.1, 1.2},
    // The probe signal repeats every 230 ticks.
    {"sonde", false, 0.2, 3.2},
    // Heartbeat beeps come 57 ticks apart at the quickest.
    {"bip", false, 0.05, 0.8},
    {"plat", false, 1.0, 6.0},
    // The rewind reaches the first picture 645 ticks after it starts (9.2 s)
    // and the scene ends 841 ticks after (12.0 s).
    {"rembob", false, 9.2, 12.0},
    {"tictac", true, 1.0, 10.0},
};

std::string data_generate(const char* tag) {
  static int counter = 0;
  fs::path dir = test_temp_path(std::string("data_") + tag + "_" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string command = std::string("\"") + GEN_DATA_EXE + "\" \"" + dir.string() + "\"";
  if (std::system(command.c_str()) != 0) return "";
  return dir.string();
}

const std::string& data_dir() {
  // The build writes the files beside the program (the demo_data target,
  // which the test programs depend on).
  static const std::string dir = DEMO_BUILD_DIR;
  return dir;
}

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

WavFile fail(WavFile w, const std::string& why) {
  w.ok = false;
  w.problem = why;
  return w;
}

}  // namespace

WavFile wav_parse(const std::vector<uint8_t>& b) {
  WavFile w;
  if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0)
    return fail(w, "no RIFF/WAVE header");
  if (le32(&b[4]) != b.size() - 8) return fail(w, "RIFF size is not the file size - 8");
  size_t at = 12;
  bool fmt = false;
  size_t data_at = 0;
  uint32_t data_size = 0;
  while (at + 8 <= b.size()) {
    uint32_t size = le32(&b[at + 4]);
    if (at + 8 + size > b.size()) return fail(w, "chunk runs past the end of the file");
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      if (size != 16) return fail(w, "fmt chunk is not 16 bytes");
      const uint8_t* f = &b[at + 8];
      if (le16(f) != 1) return fail(w, "not PCM");
      w.channels = int(le16(f + 2));
      w.rate = int(le32(f + 4));
      w.bits = int(le16(f + 14));
      uint32_t align = le16(f + 12);
      if ((w.channels != 1 && w.channels != 2) || (w.bits != 8 && w.bits != 16))
        return fail(w, "channels or bits outside what the loader takes");
      if (align != uint32_t(w.channels * w.bits / 8) || le32(f + 8) != uint32_t(w.rate) * align)
        return fail(w, "block align or byte rate inconsistent");
      fmt = true;
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      if (!fmt) return fail(w, "data before fmt");
      data_at = at + 8;
      data_size = size;
    }
    at += 8 + size + (size & 1);
  }
  if (at != b.size()) return fail(w, "bytes after the last chunk");
  if (!fmt || !data_at) return fail(w, "missing fmt or data chunk");
  const uint32_t frame_bytes = uint32_t(w.channels * w.bits / 8);
  if (data_size % frame_bytes != 0) return fail(w, "data is not a whole number of frames");
  w.frames = data_size / frame_bytes;
  w.channel.assign(size_t(w.channels), std::vector<int>(w.frames));
  w.mono.resize(w.frames);
  for (uint32_t i = 0; i < w.frames; ++i) {
    for (int c = 0; c < w.channels; ++c) {
      const uint8_t* s = &b[data_at + i * frame_bytes + uint32_t(c * w.bits / 8)];
      w.channel[size_t(c)][i] = w.bits == 8 ? (int(s[0]) - 128) * 256 : int(int16_t(le16(s)));
    }
    w.mono[i] = w.channels == 2 ? (w.channel[0][i] + w.channel[1][i]) / 2 : w.channel[0][i];
  }
  w.ok = true;
  return w;
}
