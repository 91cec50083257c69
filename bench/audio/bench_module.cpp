// Render speed of the module player on a 16-channel module (looped and one-shot samples,
// vibrato, slides, retriggers), against openmpt123 rendering the same module in the same run.
// Counters: x_realtime = seconds of song per second of one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/module_internal.h"
#include "support/s3m_writer.h"

static const int SONG_SECONDS = 60;  // 8 orders of 7.68 s

static std::string bench_module_path() {
  static std::string path;
  if (!path.empty()) return path;
  S3mModule m;
  m.master_volume = 48;
  // Eight instruments: looped waves of several lengths, and two one-shot hits.
  for (int i = 0; i < 8; i++) {
    uint32_t length = 1500u + 1700u * i;
    S3mSample s = s3m_square(length, 20 + 7 * i, i < 6);
    for (uint32_t j = 0; j < length; j++) s.data[j] = (uint8_t)(s.data[j] ^ (j * 37 >> 3));  // some texture
    s.volume = 48;
    s.rate = 8363 + 900 * i;
    m.samples.push_back(s);
  }
  const char effects[] = {'H', 'D', 'K', 'J', 'Q', 'G', 'R', 'E'};
  const uint8_t infos[] = {0x44, 0x02, 0x01, 0x37, 0x43, 0x08, 0x33, 0x02};
  for (int p = 0; p < 4; p++) {
    for (int c = 0; c < 16; c++) {
      int every = 2 + ((c + p) % 4) * 2;
      for (int r = 0; r < 64; r++) {
        S3mCell cell;
        cell.channel = c;
        if (r % every == 0) {
          cell.note = s3m_note((c * 5 + r / every * 3 + p) % 12, 3 + (c % 4));
          cell.instrument = (uint8_t)(1 + (c + r / every) % 8);
          cell.volume = 30 + (c * 7) % 34;
        }
        if (r % 4 == 1 || r % every == 0) {
          cell.command = effects[(c + r) % 8];
          cell.info = infos[(c + r) % 8];
        }
        if (cell.note != 255 || cell.command) m.add(p, r, cell);
      }
    }
  }
  m.orders = {0, 1, 2, 3, 0, 1, 2, 3, 255};
  path = std::string(DEMO_BUILD_DIR) + "/bench_module_16ch.s3m";
  std::vector<uint8_t> bytes = s3m_build(m);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

static void BM_ModuleRender(benchmark::State& state) {
  std::string path = bench_module_path();
  module_init(22050);
  if (module_read(path.c_str()) != 0) {
    state.SkipWithError("module did not load");
    return;
  }
  std::vector<int16_t> out(315);
  const uint32_t frames = 22050u * SONG_SECONDS;
  for (auto _ : state) {
    module_read(path.c_str());
    for (uint32_t done = 0; done < frames; done += 315) module_render(out.data(), 315);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter((double)SONG_SECONDS * state.iterations(), benchmark::Counter::kIsRate);
  module_unload();
}
BENCHMARK(BM_ModuleRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// openmpt123 on the same file, same rate and format; its process start is part of the time.
static void BM_Openmpt123(benchmark::State& state) {
  std::string path = bench_module_path();
  std::string out = std::string(DEMO_BUILD_DIR) + "/bench_module_openmpt.wav";
  std::string cmd =
      "openmpt123 --batch --quiet --samplerate 22050 --channels 1 --no-float --force --filter " +
      std::to_string(state.range(0)) + " -o '" + out + "' '" + path + "' >/dev/null 2>&1";
  if (std::system("openmpt123 --version >/dev/null 2>&1") != 0) {
    state.SkipWithError("openmpt123 not installed");
    return;
  }
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("openmpt123 failed");
      return;
    }
  }
  state.counters["x_realtime"] =
      benchmark::Counter((double)SONG_SECONDS * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Openmpt123)->Arg(8)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
