// The statistics file of a run: the frame clock (core/clock.h), the machine's time, the
// mixer's underruns (audio/mixer.h) and the host audio output's (platform/host_audio.h).
#include "show/show_stats.h"

#include "audio/mixer.h"
#include "core/clock.h"
#include "platform/host_audio.h"
#include "platform/machine.h"

#include <cstdio>

namespace {

FILE* stats_file;
const char* stats_path;

}  // namespace

bool show_stats_open(const char* path) {
  if (!path || !*path) return true;
  stats_file = std::fopen(path, "w");
  stats_path = path;
  return stats_file != nullptr;
}

void show_stats_write() {
  FILE* f = stats_file;
  if (!f) return;
  stats_file = nullptr;
  HostAudioStats audio = host_audio_stats();
  std::fprintf(f, "locked %d\nperiod %u\nticks %u\nmissed %u\nseconds %.3f\n", clock_retrace_period() != 0,
               clock_retrace_period(), tick_count, missed_retrace_count(),
               double(machine_now()) / double(TIME_UNITS_PER_SECOND));
  std::fprintf(f, "sound_underruns %u\nhost_underruns %u\nhost_frames %llu\n", sound_underruns(),
               audio.underruns, static_cast<unsigned long long>(audio.frames_out));
  bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || failed) std::fprintf(stderr, "demo: DEMO_STATS: cannot write %s\n", stats_path);
}
