// Headless backend: no window; standard input stands in for the keyboard, where an Esc byte
// (0x1B) presses and releases the Esc key (platform/host_input.h says how it is read).
#include "platform/host.h"

#include "platform/host_input.h"
#include "platform/host_stop_guard.h"
#include "platform/keyboard_controller.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// How long one pass waits at most: stop requests are forwarded at least this often.
constexpr int PASS_MS = 20;

int64_t now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

void host_headless_loop(HostState* state) {
  HostInput input;
  host_input_begin(&input, STDIN_FILENO);
  while (!state->show_done.load()) {
    if (!state->machine_up.load()) {
      usleep(5000);
      continue;
    }
    host_forward_interrupt(state);
    if (!host_input_wanted(&input, now_ms())) {
      poll(nullptr, 0, PASS_MS);  // nothing to read now: only stop requests to forward
      continue;
    }
    pollfd fd = {input.fd, POLLIN, 0};
    int ready = poll(&fd, 1, PASS_MS);
    if (ready < 0 && errno != EINTR) host_input_close(&input);
    if (ready <= 0) continue;
    if (fd.revents & POLLNVAL) {
      host_input_close(&input);
      continue;
    }
    if (host_input_read(&input, now_ms())) {
      host_stop_guard_arm();
      keyboard_host_push(0x01);
      keyboard_host_push(0x81);
    }
  }
}

void host_forward_interrupt(HostState* state) {
  if (!state->interrupted.load()) return;
  host_stop_guard_arm();  // also for a window that was closed
  if (!state->machine_up.load()) return;
  int64_t ms = now_ms();
  if (state->last_escape_ms != 0 && ms - state->last_escape_ms < 500) return;
  state->last_escape_ms = ms;
  if (state->first_escape_ms == 0) state->first_escape_ms = ms;
  keyboard_host_push(0x01);
  keyboard_host_push(0x81);
  if (ms - state->first_escape_ms >= 1000 && state->force_stop) state->force_stop();
}
