// The stop guard (see host_stop_guard.h): a thread that sleeps on a semaphore until the first
// stop request, then until its deadline, and then rescues and ends the process unless the
// process stood the guard down first. A semaphore and an atomic phase, because a signal
// handler arms it.
#include "platform/host_stop_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

enum Phase { WAITING, ARMED, RESCUING, STOOD_DOWN };

struct StopGuard {
  std::atomic<int> phase{WAITING};
  std::atomic<bool> started{false};
  sem_t wake;
  int seconds;
  int (*rescue)();
  unsigned (*progress)();
};

StopGuard guard;

// The rescue itself hung (a write into a stopped terminal, a file system that never answers).
void on_alarm(int) { _exit(1); }

void* guard_thread(void*) {
  while (sem_wait(&guard.wake) != 0 && errno == EINTR) {}
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += guard.seconds;
  unsigned seen = guard.progress ? guard.progress() : 0;
  for (;;) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {}
    if (!guard.progress) break;
    const unsigned now = guard.progress();
    if (now == seen) break;  // nothing moved for a second: stuck
    seen = now;
    deadline.tv_sec += 1;
  }
  int expected = ARMED;
  if (!guard.phase.compare_exchange_strong(expected, RESCUING)) return nullptr;
  struct sigaction alarm_action {};
  alarm_action.sa_handler = on_alarm;
  sigemptyset(&alarm_action.sa_mask);
  sigaction(SIGALRM, &alarm_action, nullptr);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
  alarm(HOST_STOP_GUARD_RESCUE_SECONDS);
  int code = guard.rescue ? guard.rescue() : 1;
  _exit(code);
}

}  // namespace

void host_stop_guard_start(int seconds, int (*rescue)(), unsigned (*progress)()) {
  if (guard.started.load()) return;
  if (sem_init(&guard.wake, 0, 0) != 0) return;
  guard.seconds = seconds;
  guard.rescue = rescue;
  guard.progress = progress;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, guard_thread, nullptr) != 0) return;
  pthread_detach(thread);
  guard.started.store(true);
}

void host_stop_guard_arm() {
  if (!guard.started.load()) return;
  int expected = WAITING;
  if (guard.phase.compare_exchange_strong(expected, ARMED)) sem_post(&guard.wake);
}

void host_stop_guard_stand_down() {
  int phase = guard.phase.load();
  while (phase != RESCUING && !guard.phase.compare_exchange_weak(phase, STOOD_DOWN)) {}
  if (phase == RESCUING)
    for (;;) pause();  // the rescue ends the process
}
