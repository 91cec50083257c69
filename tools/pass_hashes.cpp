// pass_hashes: the whole show pass by pass on the simulated PC, headless, as a recording runs
// it, with one line per pass: its scene, the hashes of its frame (64000 bytes), its palette
// (768) and its sound (315 samples). Built natively and for WebAssembly (run by Node), so that
// the two builds can be compared pass by pass; with --times it prints instead the pass times
// of every scene, for the benchmark.
//
//   pass_hashes [--data DIR] [--times]
//
// Hash lines: "PASS SCENE ELAPSED PRESENTED FRAME PALETTE SOUND", scene 1..13 and its elapsed
// ticks, 1 when the pass presented a frame, then three 16-digit hexadecimal hashes; the first
// line is "passes N", the count of lines that follow. Times: one line per scene,
// "scene S passes N mean_us M p99_us P max_us X" (microseconds per pass: mean, 99th
// percentile, worst), and a last line "show ..." for the whole show.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/show_runner.h"

namespace {

// ---- What this program takes from the show: the only place that names the runner. ----

struct ShowPass {
  const uint8_t* frame;    // 320 x 200 palette indices
  const uint8_t* palette;  // 768 bytes, 6-bit
  const int16_t* sound;    // SHOW_PASS_SAMPLES samples
  int presented;
};

constexpr uint32_t SHOW_PASS_SAMPLES = RUNNER_SAMPLES_PER_PASS;

bool show_begin(const char* data_dir) {
  if (!runner_boot(data_dir)) return false;
  runner_select_show();
  return true;
}

// One pass; false once the show is over.
bool show_next_pass(ShowPass* out) {
  if (!runner_pass()) return false;
  *out = ShowPass{runner.frame, runner.palette, runner.audio, runner.presented};
  return true;
}

// The scene (1..13) and its elapsed ticks at a pass of the show from its start.
void show_scene_at(uint32_t pass, int* scene, uint32_t* elapsed) {
  int index;
  runner_pass_scene(pass, &index, elapsed);
  *scene = index + 1;
}

void show_end() { runner_shutdown(); }

// ---- The program. ----

// 64-bit hash of a block: FNV-1a's step over little-endian 64-bit words, then a final mix.
// Every step is a bijection of the state, so a block that differs in one word always hashes
// differently.
uint64_t hash_block(const void* data, size_t bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t h = 0xCBF29CE484222325ull ^ bytes;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t w = 0;
    for (int k = 7; k >= 0; k--) w = (w << 8) | p[i + k];
    h = (h ^ w) * 0x100000001B3ull;
  }
  for (; i < bytes; i++) h = (h ^ p[i]) * 0x100000001B3ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

// The sound as little-endian bytes whatever the host's order.
uint64_t hash_sound(const int16_t* samples) {
  uint8_t bytes[SHOW_PASS_SAMPLES * 2];
  for (uint32_t i = 0; i < SHOW_PASS_SAMPLES; i++) {
    bytes[2 * i] = uint8_t(uint16_t(samples[i]));
    bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
  }
  return hash_block(bytes, sizeof bytes);
}

// The pass times of a scene: mean, 99th percentile and worst.
struct SceneTimes {
  std::vector<double> us;
  void print(const char* label) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    double total = 0;
    for (double t : us) total += t;
    std::printf("%s passes %zu mean_us %.1f p99_us %.1f max_us %.1f\n", label, us.size(),
                total / double(us.size()), us[(us.size() - 1) * 99 / 100], us.back());
  }
};

void usage() { std::fprintf(stderr, "usage: pass_hashes [--data DIR] [--times]\n"); }

}  // namespace

int main(int argc, char** argv) {
  const char* data_dir = DEMO_DATA_DIR;
  bool times = false;
  for (int at = 1; at < argc; at++) {
    if (!std::strcmp(argv[at], "--data") && at + 1 < argc) {
      data_dir = argv[++at];
    } else if (!std::strcmp(argv[at], "--times")) {
      times = true;
    } else {
      usage();
      return 2;
    }
  }
  if (!show_begin(data_dir)) {
    std::fprintf(stderr, "pass_hashes: cannot start the show (data in %s)\n", data_dir);
    return 1;
  }
  std::vector<char> lines;
  std::vector<SceneTimes> scenes(14);
  SceneTimes whole;
  uint32_t pass = 0;
  for (;; pass++) {
    int scene;
    uint32_t elapsed;
    show_scene_at(pass, &scene, &elapsed);
    ShowPass out;
    const auto t0 = std::chrono::steady_clock::now();
    if (!show_next_pass(&out)) break;
    const auto t1 = std::chrono::steady_clock::now();
    if (times) {
      const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
      scenes[size_t(scene)].us.push_back(us);
      whole.us.push_back(us);
      continue;
    }
    char line[96];
    int n = std::snprintf(line, sizeof line, "%u %d %u %d %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n",
                          unsigned(pass), scene, unsigned(elapsed), out.presented,
                          hash_block(out.frame, 64000), hash_block(out.palette, 768), hash_sound(out.sound));
    lines.insert(lines.end(), line, line + n);
  }
  show_end();
  if (times) {
    for (int s = 1; s <= 13; s++) {
      char label[16];
      std::snprintf(label, sizeof label, "scene %d", s);
      scenes[size_t(s)].print(label);
    }
    whole.print("show");
    return 0;
  }
  std::printf("passes %u\n", unsigned(pass));
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
