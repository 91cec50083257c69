// The program from start to end: the options, the show opened as they ask, one of its two
// drivers (the live loop on the frame clock, or the recording that consumes every pass), the
// orderly shutdown and the two report lines of a recording.
#include "show/show_main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/mixer.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/present.h"
#include "recorder/recorder.h"
#include "show/progress.h"
#include "show/show.h"

void format_frame_report(unsigned long frames, char* out, unsigned long size) {
  std::snprintf(out, size, "%lu images, %lu,%02lu s\n", frames, frames / 70, (frames % 70) * 100 / 70);
}

// Live: one pass per tick at most. A presented frame reaches the screen at the next tick (the
// start of the retrace when the clock is locked to it), with the mixer topped up just before
// the wait; a pass that presents nothing waits for the next tick after it.
void show_run_live() {
  ShowPass pass;
  for (;;) {
    uint32_t noted = tick_count;
    if (!show_pass(&pass)) break;
    if (pass.presented) {
      if (clock_is_retrace_locked()) sound_pump();
      present_on_tick(pass.frame);
    }
    sound_pump();
    if (show_over()) continue;
    if (tick_count == noted) wait_next_tick(noted);
  }
}

namespace {

int32_t recording_opened;  // recorder_open's result for the recording opened last
// A /FAST recording is a job for the file, shown nowhere (the process opens no window for it).
bool recording_preview;

}  // namespace

int show_recording_open(const ProgramOptions& o) {
  ShowConfig config{};
  config.recording = 1;
  config.time_limit_set = o.time_limit != 0;
  config.first_scene = o.first_scene;
  config.idle = o.idle;
  if (!show_open(config)) return 0;
  if (config.time_limit_set)
    recorder_set_time_limit(seconds_to_ticks(o.time_limit), seconds_to_ticks(o.fade_length));
  else
    recorder_set_time_limit(0, 0);
  int flags = o.recorder_flags | (o.idle ? 0 : RECORDER_FLAG_NOIDLE);
  recording_preview = !(o.recorder_flags & RECORDER_FLAG_FAST);
  recording_opened = recorder_open(o.output_path, flags);
  // A recorder that cannot open ends the show before its first pass; the report follows.
  if (recording_opened != 0) show_end();
  return 1;
}

uint32_t show_recording_frames(const ProgramOptions& o) {
  return o.time_limit != 0 ? seconds_to_ticks(o.time_limit) : show_passes_from(o.first_scene);
}

// Every pass is one frame of the file. Unless /FAST the frame also goes to the screen at once,
// a preview that never waits for the display; the recorder alone paces (unless /FAST).
int show_recording_pass() {
  ShowPass pass;
  if (!show_pass(&pass)) return 0;
  if (recording_preview && pass.presented) present_to_screen(pass.frame);
  if (!recorder_capture_frame(pass.frame, pass.palette, pass.audio, !pass.presented)) show_end();
  return 1;
}

int32_t show_recording_close() {
  recorder_close();
  show_close();
  return recording_opened != 0 ? recording_opened : recorder_status();
}

int format_recording_report(const char* path, int32_t code, unsigned long frames, char* out,
                            unsigned long size) {
  char line[64];
  format_frame_report(frames, line, sizeof line);
  return std::snprintf(out, size, "Enregistrement %s : %s\n%s", path, recorder_result_text(code), line);
}

int show_main(int argc, char** argv) {
  ProgramOptions& o = program_options;
  parse_options(argc, argv, &o);
  if (!o.recording) {
    ShowConfig config{};
    config.first_scene = o.first_scene;
    config.idle = o.idle;
    if (!show_open(config)) return 1;
    show_run_live();
    show_close();
    return 0;
  }

  if (!show_recording_open(o)) return 1;
  progress_begin(show_recording_frames(o));
  while (show_recording_pass()) progress_update(recorder_frame_count());
  progress_end();
  int32_t code = show_recording_close();

  std::string report(std::strlen(o.output_path) + 128, '\0');
  int length =
      format_recording_report(o.output_path, code, recorder_frame_count(), report.data(), report.size());
  std::fwrite(report.data(), 1, size_t(length), stdout);
  // A report that never reached its reader (a closed pipe, a full disk) is a failure too;
  // the recording itself is as the lines would have said.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "demo: the recording's report could not be written\n");
    return 1;
  }
  return code == 0 ? 0 : 1;
}
