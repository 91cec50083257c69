// The program from start to end: the options, the show opened as they ask, one of its two
// drivers (the live loop on the frame clock, or the recording that consumes every pass), the
// orderly shutdown and the two report lines of a recording.
#include "show/show_main.h"

#include <cstdio>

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

// Recording: every pass is one frame of the file. With preview the frame also goes to the
// screen at once, a preview that never waits for the display; the recorder alone paces (unless
// /FAST).
void show_run_recording(bool preview) {
  ShowPass pass;
  while (show_pass(&pass)) {
    if (preview && pass.presented) present_to_screen(pass.frame);
    if (!recorder_capture_frame(pass.frame, pass.palette, pass.audio, !pass.presented)) show_end();
    progress_update(recorder_frame_count());
  }
}

int show_main(int argc, char** argv) {
  ProgramOptions& o = program_options;
  parse_options(argc, argv, &o);
  ShowConfig config{};
  config.recording = o.recording;
  config.time_limit_set = o.recording && o.time_limit != 0;
  config.first_scene = o.first_scene;
  config.idle = o.idle;
  if (!show_open(config)) return 1;
  if (!config.recording) {
    show_run_live();
    show_close();
    return 0;
  }

  if (config.time_limit_set)
    recorder_set_time_limit(seconds_to_ticks(o.time_limit), seconds_to_ticks(o.fade_length));
  int flags = o.recorder_flags | (o.idle ? 0 : RECORDER_FLAG_NOIDLE);
  int32_t opened = recorder_open(o.output_path, flags);
  // A recorder that cannot open ends the show before its first pass; the report follows.
  if (opened != 0) show_end();
  progress_begin(config.time_limit_set ? seconds_to_ticks(o.time_limit)
                                       : show_passes_from(config.first_scene));
  // A /FAST recording is a job for the file, shown nowhere (the process opens no window for it).
  show_run_recording(!(o.recorder_flags & RECORDER_FLAG_FAST));
  progress_end();
  recorder_close();
  show_close();

  int code = opened != 0 ? opened : recorder_status();
  std::printf("Enregistrement %s : %s\n", o.output_path, recorder_result_text(code));
  char line[64];
  format_frame_report(recorder_frame_count(), line, sizeof line);
  std::fputs(line, stdout);
  // A report that never reached its reader (a closed pipe, a full disk) is a failure too;
  // the recording itself is as the lines would have said.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "demo: the recording's report could not be written\n");
    return 1;
  }
  return code == 0 ? 0 : 1;
}
