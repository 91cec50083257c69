// The terminal's input mode for the show's run (see host_terminal.h).
#include "platform/host_terminal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct TerminalInput {
  termios saved;              // the settings found at the start
  std::atomic<bool> changed;  // the terminal holds ours
  bool exit_hooked;
};

TerminalInput terminal;

}  // namespace

bool host_terminal_input_begin() {
  if (terminal.changed.load()) return true;
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return false;
  termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return false;
  terminal.saved = mode;
  mode.c_lflag &= tcflag_t(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) return false;
  terminal.changed.store(true);
  if (!terminal.exit_hooked) std::atexit(host_terminal_restore);
  terminal.exit_hooked = true;
  return true;
}

void host_terminal_restore() {
  if (!terminal.changed.exchange(false)) return;
  // A job moved to the background meanwhile (Ctrl+Z, bg) would be stopped by SIGTTOU here;
  // with the signal blocked the settings are put back all the same. TCSANOW: output that a
  // stopped terminal (Ctrl+S) holds is not waited for.
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
