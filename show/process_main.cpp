// The process entry of the program `demo`: chooses the window or headless backend and the
// audio output, boots the virtual PC as the show boots it (show/show_machine.h) on a thread
// of its own for the show's main line, runs the backend on the process's main thread until
// the show has finished, and writes the statistics file. Leans on the host backends
// (platform/host.h, platform/host_audio.h), the machine, show_main and the statistics writer.
#include "core/keyboard.h"
#include "core/options.h"
#include "platform/host.h"
#include "platform/host_audio.h"
#include "platform/host_files.h"
#include "platform/host_stop_guard.h"
#include "platform/host_terminal.h"
#include "platform/machine.h"
#include "recorder/recorder.h"
#include "show/data_file_notices.h"
#include "show/show_machine.h"
#include "show/show_main.h"
#include "show/show_stats.h"
#include "show/stop_rescue.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

struct Show {
  int argc;
  char** argv;
  bool window;
  int audio;  // the HostAudioOutput in use
  HostState state;
};

Show show;

void finish(int code) {
  show.state.exit_code = code;
  show.state.show_done.store(1);
  if (show.window) host_window_wake();
}

// The fatal path of the show ends its thread; the backend then closes down.
void show_exit(int code) {
  finish(code);
  pthread_exit(nullptr);
}

void on_stop_signal(int) {
  show.state.interrupted.store(1);
  host_stop_guard_arm();
}

// Seconds a stop request may go unanswered before the process ends without the show.
constexpr int STOP_GUARD_SECONDS = 3;

int stop_rescue() {
  host_terminal_restore();  // first: what follows may wait on the terminal
  return show_stop_rescue(STOP_GUARD_SECONDS, show.state.show_done.load() != 0, show.state.exit_code);
}

// A recording that still puts frames into its file after a stop request (those handed over
// before it, encoded by the workers) is closing, not stuck: the guard waits while this moves.
unsigned recording_progress() { return recorder_frame_count(); }

// The host's stop request when the show's keyboard path does not answer it.
void force_stop() {
  stop_request_set(1);
  machine_kick();  // out of a halt that no tick will end
}

const char USAGE[] =
    "Usage: demo [/REC [file]] [/FAST] [/COMPACT] [/TIME m:ss] [/FADE m:ss] [/SCENE n] [/NOIDLE]\n"
    "       demo --help | -h | /?\n"
    "\n"
    "Plays the show in a window (or headless) until Esc, Ctrl+C, SIGTERM or SIGHUP.\n"
    "Options (any letter case):\n"
    "  /REC [file]  record into an AVI file instead (default DEMO.AVI); the word after /REC\n"
    "               is the file unless it is one of the option words, so /tmp/show.avi works\n"
    "  /FAST        with /REC: do not pace the recording to real time; no window opens and\n"
    "               the sound is not played (only recorded)\n"
    "  /COMPACT     with /REC: the same pictures and sound in a file several times smaller\n"
    "               (ZMBV's 8-bit palettized format, zlib), slower to make\n"
    "  /TIME m:ss   with /REC: record this long, the show repeating as needed\n"
    "  /FADE m:ss   with /REC /TIME: fade picture and sound out over the last seconds (3)\n"
    "  /SCENE n     start at scene n (1 to 13) and go on from there; a recording without\n"
    "               /TIME ends with the last scene\n"
    "  /NOIDLE      spin between ticks instead of idling\n"
    "A recording prints two report lines; on a terminal its progress shows on stderr.\n"
    "\n"
    "Environment:\n"
    "  DEMO_VIDEO=none   headless even where a display exists (Esc byte on stdin ends it)\n"
    "  DEMO_AUDIO=...    none, an audio device's name, or a file.wav that receives the sound\n"
    "  DEMO_WINDOW_DRAW=gpu|cpu\n"
    "                    how the window scales the picture: SDL's renderer or our own loop\n"
    "                    (by default the renderer, unless it is a software rasterizer)\n"
    "  DEMO_STATS=file   the frame clock's figures when the show ends\n"
    "  DEMO_JOBS=n       the recording's encoder workers, 1 to 64 (default: the processors\n"
    "                    this process may use); 1 encodes every frame on the show's thread\n"
    "  BLASTER=...       the sound card's settings, as on DOS (default A220 I5 D1 H5 T6);\n"
    "                    IRQ lines 0 and 1 belong to the timer and the keyboard: no card\n";

// Runs a host probe with standard error pointed at /dev/null: sound and display libraries
// report missing devices on the terminal, and the show prints nothing but its report.
template <typename Probe>
int quietly(Probe probe) {
  int saved = dup(STDERR_FILENO);
  int null = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  int result = probe();
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  if (null >= 0) close(null);
  return result;
}

void* show_thread(void*) {
  // Stop requests are the host's business; the show's thread keeps only its wake-up signal,
  // and wakes on time rather than within the default 50 us of slack.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  machine_init(show_machine_config(false, show.window, show.audio != HOST_AUDIO_NONE));
  machine_set_exit(show_exit);
  show.state.machine_up.store(1);
  int code = show_main(show.argc, show.argv);
  show_stats_write();
  machine_shutdown();
  finish(code);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions asked = program_options;
  parse_options(argc, argv, &asked);
  if (asked.help) {
    std::fputs(USAGE, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // A file size limit or a closed pipe makes the write fail, reported as such, instead of
  // killing the process with the recording unfinished.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  // DEMO_STATS names a file that receives the frame clock's figures when the show ends;
  // one that cannot be made is told now, and the show runs on without it.
  const char* stats = std::getenv("DEMO_STATS");
  if (!show_stats_open(stats))
    std::fprintf(stderr, "demo: DEMO_STATS: cannot write %s: %s; no statistics\n", stats, show_stats_error());

  // DEMO_JOBS chooses the recording's encoder workers; a value that is no count is told, and
  // the default stands.
  if (const char* jobs = std::getenv("DEMO_JOBS")) {
    unsigned workers = parse_count_setting(jobs, PIPELINE_MOST_WORKERS);
    if (workers == 0 && *jobs)
      std::fprintf(stderr, "demo: DEMO_JOBS: %s is not a count from 1 to %u; %u workers\n", jobs,
                   PIPELINE_MOST_WORKERS, pipeline_default_workers());
    recorder_set_workers(workers);
  }

  // The wake-up signal goes to the show's thread only: block it here, before SDL starts
  // threads of its own, which inherit the mask; the show's thread unblocks it.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGRTMIN + 4);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  struct sigaction stop {};
  stop.sa_handler = on_stop_signal;
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  host_stop_guard_start(STOP_GUARD_SECONDS, stop_rescue, recording_progress);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  // The terminal closed under the show: a stop request too, so a recording is closed whole.
  // Unless the process was started to outlive its terminal (nohup): then it stays ignored.
  struct sigaction hangup {};
  if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
    sigaction(SIGHUP, &stop, nullptr);
  data_file_notices_install();

  show.argc = argc;
  show.argv = argv;
  // A /FAST recording is a job for the file: no window to wait for and no sound card playing
  // it back at many times its speed (an output named in DEMO_AUDIO is still served).
  bool fast_recording = asked.recording && (asked.recorder_flags & RECORDER_FLAG_FAST);
  const char* video = std::getenv("DEMO_VIDEO");
  show.window = !fast_recording && !(video && std::strcmp(video, "none") == 0) && quietly(host_window_open);

  host_audio_use_sdl_device();
  const char* audio = std::getenv("DEMO_AUDIO");
  show.audio = fast_recording && !(audio && *audio) ? HOST_AUDIO_NONE : quietly(host_audio_open);
  if (int error = host_audio_file_error())
    std::fprintf(stderr, "demo: DEMO_AUDIO: cannot write %s: %s; no sound output\n",
                 std::getenv("DEMO_AUDIO"), host_file_error_text(error));
  show.state.force_stop = force_stop;
  // Headless, a terminal on standard input is the keyboard: one key at a time, not lines.
  if (!show.window && host_terminal_input_begin()) std::fputs("Esc or Ctrl+C ends the show\n", stderr);

  pthread_t thread;
  if (pthread_create(&thread, nullptr, show_thread, nullptr) != 0) return 1;
  if (show.window)
    host_window_loop(&show.state);
  else
    host_headless_loop(&show.state);
  pthread_join(thread, nullptr);
  host_terminal_restore();
  host_audio_close();
  if (show.window) host_window_close();
  host_quit();
  host_stop_guard_stand_down();
  return show.state.exit_code;
}
