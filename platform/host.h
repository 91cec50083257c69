// The host backends (library demo_host, the only one that links SDL2): the process's main
// thread shows the virtual VGA in a window, or runs headless, while the show runs on a thread
// of its own; the SDL2 audio device backend of platform/host_audio.h.
#pragma once

#include <atomic>
#include <cstdint>

struct HostState {
  std::atomic<int> show_done;    // set when the show's thread has finished
  std::atomic<int> machine_up;   // set once the virtual PC has booted and takes input
  std::atomic<int> interrupted;  // Ctrl+C, a termination request, the window closed: act as Esc
  int64_t last_escape_ms;        // when host_forward_interrupt last pressed Esc
  int64_t first_escape_ms;       // when it first did
  // Ends the show without its keyboard: called when Esc presses went unanswered for a second
  // (a program whose keyboard vector was taken, or whose ticks stopped). Any thread.
  void (*force_stop)();
  int exit_code;  // the show's exit code
};

// Window backend (SDL2). host_window_open returns 0 when no real display is available
// (including SDL's invisible fallback drivers), in which case the show runs headless.
int host_window_open();
void host_window_loop(HostState* state);
void host_window_close();
void host_window_wake();  // from the show's thread, when it has finished

// Headless backend: an Esc byte (0x1B) on standard input acts as the Esc key (and, as any stop
// request, arms the stop guard).
void host_headless_loop(HostState* state);

// Once the process was asked to stop (SIGINT, SIGTERM, closing the window), arms the stop
// guard (platform/host_stop_guard.h), presses and releases Esc, again every half second until
// the show ends; when the show has not ended a second after the first press, calls force_stop
// as well, every time after that.
void host_forward_interrupt(HostState* state);

// Scan code set 1 make code for an SDL scancode, 0 when the PC keyboard has no such key.
int host_scan_code(int sdl_scancode);

// Lets host_audio_open open SDL2 audio devices (host_audio_set_device); called before it.
void host_audio_use_sdl_device();

// Once the window and the audio output are closed: SDL2 lets go of what it still holds.
void host_quit();
