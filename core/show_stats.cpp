// The statistics file of a run: the frame clock (core/clock.h), the machine's time, the
// mixer's underruns (audio/mixer.h) and the host audio output's (platform/host_audio.h).
#include "core/show_stats.h"

#include "audio/mixer.h"
#include "core/clock.h"
#include "platform/host_audio.h"
#include "platform/machine.h"

#include <cstdio>

void show_stats_write(const char* path) {
  if (!path || !*path) return;
  FILE* f = std::fopen(path, "w");
  if (!f) return;
  HostAudioStats audio = host_audio_stats();
  std::fprintf(f, "locked %d\nperiod %u\nticks %u\nmissed %u\nseconds %.3f\n", clock_retrace_period() != 0,
               clock_retrace_period(), tick_count, missed_retrace_count(),
               double(machine_now()) / double(TIME_UNITS_PER_SECOND));
  std::fprintf(f, "sound_underruns %u\nhost_underruns %u\nhost_frames %llu\n", sound_underruns(),
               audio.underruns, static_cast<unsigned long long>(audio.frames_out));
  std::fclose(f);
}
