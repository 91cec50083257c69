// The statistics file of a run: the frame clock (core/clock.h), the machine's time, the
// mixer's underruns (audio/mixer.h) and the host audio output's (platform/host_audio.h).
#include "show/show_stats.h"

#include "audio/mixer.h"
#include "core/clock.h"
#include "platform/host_audio.h"
#include "platform/host_files.h"
#include "platform/machine.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

FILE* stats_file;
const char* stats_path;
int stats_error;  // why show_stats_open failed (host_file_error_text)

}  // namespace

bool show_stats_open(const char* path) {
  if (!path || !*path) return true;
  stats_path = path;
  // A plain file only: a FIFO nobody reads would hold the program in open().
  int fd = host_open_file(path, O_WRONLY | O_CREAT | O_TRUNC, HOST_FILE_REGULAR, &stats_error);
  if (fd < 0) return false;
  stats_file = fdopen(fd, "w");
  if (!stats_file) {
    stats_error = errno;
    close(fd);
  }
  return stats_file != nullptr;
}

const char* show_stats_error() { return host_file_error_text(stats_error); }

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
