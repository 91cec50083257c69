// The show from start to end: options, the start-up order of every subsystem, the main loop
// over the scene sequencer, the orderly shutdown and the two report lines of a recording.
#include "core/main.h"

#include "core/clock.h"
#include "core/keyboard.h"
#include "core/options.h"
#include "core/present.h"
#include "core/progress.h"
#include "core/sequencer.h"
#include "audio/mixer.h"
#include "gfx/palette.h"
#include "recorder/recorder.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int recorder_result;

}  // namespace

void format_frame_report(unsigned long frames, char* out, unsigned long size) {
  std::snprintf(out, size, "%lu images, %lu,%02lu s\n", frames, frames / 70, (frames % 70) * 100 / 70);
}

void shutdown_all() {
  recorder_close();
  sound_shutdown();
  set_pre_present_hook(nullptr);
  set_tick_hook(nullptr);
  keyboard_remove();
  clock_stop();
  set_video_mode(3);
  free_back_buffer();
}

int show_start(int record) {
  show_install_hooks();
  recording = record;
  if (!program_options.idle) set_idle_mode(0);
  std::srand(unsigned(std::time(nullptr)));
  if (!alloc_back_buffer()) return 0;
  set_video_mode(0x13);
  static uint8_t mode_palette[768];
  read_dac_palette(mode_palette);
  clock_start();
  set_tick_hook(palette_vblank_upload);
  keyboard_install();
  if (recording)
    sound_init_for_recording();
  else
    sound_init();
  set_pre_present_hook(sound_pump);
  return 1;
}

void show_begin_sequence() {
  scene_set_end_callback(advance_scene);
  scene_pos = 0;
  scene_select(scene_order[0]);
}

// Passes of one whole show, the frames of a recording without a time limit: every scene's
// duration and the pass that ends it.
static uint32_t show_passes() {
  uint32_t passes = 0;
  for (int i = 0; i < SCENE_COUNT; i++) passes += scene_timing_of(i).duration + 1;
  return passes;
}

int show_main(int argc, char** argv) {
  parse_options(argc, argv, &program_options);
  if (!show_start(program_options.recording)) return 1;
  if (recording) {
    if (program_options.time_limit != 0) {
      time_limit_set = 1;
      recorder_set_time_limit(seconds_to_ticks(program_options.time_limit),
                              seconds_to_ticks(program_options.fade_length));
    }
    recorder_result = recorder_open(program_options.output_path, program_options.recorder_flags);
    if (recorder_result != 0) quit_requested = 1;
    progress_begin(time_limit_set ? seconds_to_ticks(program_options.time_limit) : show_passes());
  }
  show_begin_sequence();

  for (;;) {
    if (quit_requested) break;
    uint32_t noted = tick_count;
    scene_run();
    if (recording) {
      recorder_capture_frame();
      progress_update(recorder_frame_count());
      continue;
    }
    sound_pump();
    if (quit_requested) continue;
    if (tick_count == noted) wait_next_tick(noted);
  }

  progress_end();
  shutdown_all();
  if (!recording) return 0;
  int code = recorder_result != 0 ? recorder_result : recorder_status();
  std::printf("Enregistrement %s : %s\n", program_options.output_path, recorder_result_text(code));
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
