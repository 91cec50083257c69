// Headless backend: no window; standard input stands in for the keyboard, where an Esc byte
// (0x1B) presses and releases the Esc key.
#include "platform/host.h"

#include "platform/host_stop_guard.h"
#include "platform/keyboard_controller.h"

#include <ctime>
#include <poll.h>
#include <unistd.h>

void host_headless_loop(HostState* state) {
  bool input_open = true;
  while (!state->show_done.load()) {
    if (!state->machine_up.load()) {
      usleep(5000);
      continue;
    }
    host_forward_interrupt(state);
    if (!input_open) {
      usleep(20000);
      continue;
    }
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, 20);
    if (ready <= 0) {
      if (ready < 0) input_open = false;
      continue;
    }
    if (fd.revents & POLLNVAL) {
      input_open = false;
      continue;
    }
    unsigned char bytes[64];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) {
      input_open = false;  // end of input: nothing more will come
      continue;
    }
    for (ssize_t i = 0; i < n; i++) {
      if (bytes[i] == 0x1B) {
        host_stop_guard_arm();
        keyboard_host_push(0x01);
        keyboard_host_push(0x81);
      }
    }
  }
}

void host_forward_interrupt(HostState* state) {
  if (!state->interrupted.load()) return;
  host_stop_guard_arm();  // also for a window that was closed
  if (!state->machine_up.load()) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  if (state->last_escape_ms != 0 && ms - state->last_escape_ms < 500) return;
  state->last_escape_ms = ms;
  if (state->first_escape_ms == 0) state->first_escape_ms = ms;
  keyboard_host_push(0x01);
  keyboard_host_push(0x81);
  if (ms - state->first_escape_ms >= 1000 && state->force_stop) state->force_stop();
}
