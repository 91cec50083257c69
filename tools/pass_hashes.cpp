// pass_hashes: the whole show pass by pass on the simulated PC, headless, as a recording runs
// it, with one line per pass: its scene, the hashes of its frame (64000 bytes), its palette
// (768) and its sound (315 samples). Built natively and for WebAssembly (run by Node), so that
// the two builds can be compared pass by pass; with --times it prints instead the pass times
// of every scene, for the benchmark; with --trace the golden trace (tests/golden/): one line
// per scene, its passes' hashes folded into one each, the credits showing a fixed date.
// --scene starts the show at a scene as /SCENE does (the passes are then counted from its
// start), --passes stops after that many.
//
//   pass_hashes [--data DIR] [--times | --trace] [--scene N] [--passes P]
//
// Hash lines: "PASS SCENE ELAPSED PRESENTED FRAME PALETTE SOUND", the scene (1 for the first of
// the show's order) and its elapsed ticks as the pass gives them, 1 when the pass presented a
// frame, then three 16-digit hexadecimal hashes; the first line is "passes N", the count of
// lines that follow. Times: one line per scene,
// "scene S passes N mean_us M p99_us P max_us X" (microseconds per pass: mean, 99th
// percentile, worst), and a last line "show ..." for the whole show.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scenes/scene13.h"
#include "show/show_hash.h"
#include "show/show_headless.h"

namespace {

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

// A scene's passes in the golden trace: how many, and their hashes folded in order into one
// of each kind (FNV-1a's step over the 64-bit words, a bijection of the state, so that any one
// pass that differs changes the scene's hash).
struct SceneTrace {
  uint32_t passes = 0;
  uint64_t frame = 0xCBF29CE484222325ull, palette = 0xCBF29CE484222325ull, sound = 0xCBF29CE484222325ull;
  void fold(const ShowPassHashes& h) {
    passes++;
    frame = (frame ^ h.frame) * 0x100000001B3ull;
    palette = (palette ^ h.palette) * 0x100000001B3ull;
    sound = (sound ^ h.sound) * 0x100000001B3ull;
  }
};

// The date the credits show in the golden trace: the trace must hold on whatever day the show
// is built, and this way it still covers the date's own drawing.
const char TRACE_DATE[] = "Jan  1 2000";
const char TRACE_TIME[] = "00:00:00";

void usage() {
  std::fprintf(stderr, "usage: pass_hashes [--data DIR] [--times | --trace] [--scene N] [--passes P]\n");
}

}  // namespace

int main(int argc, char** argv) {
  const char* data_dir = DEMO_DATA_DIR;
  bool times = false, trace = false;
  int first = 0;
  uint32_t limit = UINT32_MAX;
  for (int at = 1; at < argc; at++) {
    if (!std::strcmp(argv[at], "--data") && at + 1 < argc) {
      data_dir = argv[++at];
    } else if (!std::strcmp(argv[at], "--times") && !trace) {
      times = true;
    } else if (!std::strcmp(argv[at], "--trace") && !times) {
      trace = true;
    } else if (!std::strcmp(argv[at], "--scene") && at + 1 < argc) {
      first = std::atoi(argv[++at]) - 1;
      if (first < 0 || first >= SCENE_COUNT) {
        usage();
        return 2;
      }
    } else if (!std::strcmp(argv[at], "--passes") && at + 1 < argc) {
      limit = uint32_t(std::strtoul(argv[++at], nullptr, 10));
    } else {
      usage();
      return 2;
    }
  }
  if (trace) credits_set_date(TRACE_DATE, TRACE_TIME);
  ShowConfig config = show_headless_config();
  config.first_scene = first;
  if (!show_headless_open(data_dir, config)) {
    std::fprintf(stderr, "pass_hashes: cannot start the show (data in %s)\n", data_dir);
    return 1;
  }
  std::vector<char> lines;
  std::vector<SceneTimes> scenes(SCENE_COUNT);
  SceneTimes whole;
  std::vector<SceneTrace> traces(SCENE_COUNT);
  uint32_t pass = 0;
  for (; pass < limit; pass++) {
    ShowPass out;
    const auto t0 = std::chrono::steady_clock::now();
    if (!show_pass(&out)) break;
    const auto t1 = std::chrono::steady_clock::now();
    if (times) {
      const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
      scenes[size_t(out.scene)].us.push_back(us);
      whole.us.push_back(us);
      continue;
    }
    const ShowPassHashes h = show_pass_hashes(out);
    if (trace) {
      traces[size_t(out.scene)].fold(h);
      continue;
    }
    char line[96];
    int n = std::snprintf(line, sizeof line, "%u %d %u %d %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n",
                          unsigned(pass), out.scene + 1, unsigned(out.elapsed), out.presented, h.frame,
                          h.palette, h.sound);
    lines.insert(lines.end(), line, line + n);
  }
  show_headless_close();
  if (times) {
    for (int s = 0; s < SCENE_COUNT; s++) {
      char label[16];
      std::snprintf(label, sizeof label, "scene %d", s + 1);
      scenes[size_t(s)].print(label);
    }
    whole.print("show");
    return 0;
  }
  if (trace) {
    std::printf(
        "# The show's golden trace: every scene's passes in a whole show, run as a recording runs\n"
        "# it with the credits showing %s %s, their frame, palette and sound hashes\n"
        "# each folded into one. Rewritten on purpose by\n"
        "# `cmake --build build --target golden_trace`; its diff is reviewed like code.\n",
        TRACE_DATE, TRACE_TIME);
    for (int s = 0; s < SCENE_COUNT; s++)
      std::printf("scene %d passes %u frame %016" PRIx64 " palette %016" PRIx64 " sound %016" PRIx64 "\n",
                  s + 1, unsigned(traces[size_t(s)].passes), traces[size_t(s)].frame,
                  traces[size_t(s)].palette, traces[size_t(s)].sound);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::printf("passes %u\n", unsigned(pass));
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
