// The real clock's wake-up (machine_wakeup.h): a real-time signal directed at the main line's
// thread by a POSIX timer (absolute deadlines on the monotonic clock) and by pthread_kill.
// HLT is one atomic wait: ppoll with the signal unblocked only while waiting. Kicks coalesce:
// while one is on its way no other is sent, so input however fast (a flood on standard input,
// a device callback) queues at most one signal and cannot starve the main line.
#include "platform/machine_wakeup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Wakeup {
  void (*on_wake)();
  pthread_t thread;
  int signal_number;
  bool installed;
  bool have_timer;
  timer_t timer;
  std::atomic<bool> kick_sent;  // a kick's signal is on its way and its handler has not run
};

Wakeup wakeup;

void on_signal(int) {
  int saved_errno = errno;
  // Cleared before the work: whatever a kicker changes from now on gets a signal of its own. An
  // exchange, so that it reads the last kicker's mark and sees what that kicker did before it.
  wakeup.kick_sent.exchange(false, std::memory_order_seq_cst);
  if (wakeup.on_wake) wakeup.on_wake();
  errno = saved_errno;
}

}  // namespace

bool wakeup_available() { return true; }

bool wakeup_install(void (*on_wake)()) {
  wakeup_remove();
  wakeup.on_wake = on_wake;
  wakeup.thread = pthread_self();
  wakeup.signal_number = SIGRTMIN + 4;
  wakeup.kick_sent.store(false);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(wakeup.signal_number, &action, nullptr);

  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, wakeup.signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);

  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = wakeup.signal_number;
  event._sigev_un._tid = pid_t(syscall(SYS_gettid));
  wakeup.have_timer = timer_create(CLOCK_MONOTONIC, &event, &wakeup.timer) == 0;
  wakeup.installed = true;
  return wakeup.have_timer;
}

void wakeup_remove() {
  if (wakeup.have_timer) timer_delete(wakeup.timer);
  wakeup.have_timer = false;
  wakeup.installed = false;
}

void wakeup_arm(int64_t at_ns) {
  if (!wakeup.have_timer) return;
  itimerspec when{};
  if (at_ns >= 0) {
    when.it_value.tv_sec = at_ns / 1000000000;
    when.it_value.tv_nsec = at_ns % 1000000000;
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  }
  timer_settime(wakeup.timer, TIMER_ABSTIME, &when, nullptr);
}

bool wakeup_halt(bool (*due)(), const timespec* timeout) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, wakeup.signal_number);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  if (due()) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return true;
  }
  sigset_t wait_mask = old;
  sigdelset(&wait_mask, wakeup.signal_number);
  ppoll(nullptr, 0, timeout, &wait_mask);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return false;
}

bool wakeup_kick() {
  if (!wakeup.installed || pthread_equal(pthread_self(), wakeup.thread)) return false;
  if (!wakeup.kick_sent.exchange(true, std::memory_order_seq_cst) &&
      pthread_kill(wakeup.thread, wakeup.signal_number) != 0)
    wakeup.kick_sent.store(false);
  return true;
}
