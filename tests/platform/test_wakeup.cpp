// The real clock's wake-up (platform/machine_wakeup.h): kicks from other threads coalesce, so
// that input however fast (a flood of keys, a device callback) queues one signal for the main
// line, never one per kick; and once that signal was handled, the next kick sends another.
#include "platform/machine_wakeup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

std::atomic<int> woken;
void count_wake() { woken.fetch_add(1); }

// Runs `kicks` kicks from another thread while this one holds the wake-up blocked, then lets
// the queued signals in: the handler runs once for each.
int handled_after_kicks(int kicks) {
  sigset_t wake, old;
  sigemptyset(&wake);
  sigaddset(&wake, SIGRTMIN + 4);
  pthread_sigmask(SIG_BLOCK, &wake, &old);
  int before = woken.load();
  std::thread kicker([kicks] {
    for (int i = 0; i < kicks; i++) wakeup_kick();
  });
  kicker.join();
  pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);  // every queued signal is delivered here
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return woken.load() - before;
}

}  // namespace

TEST(Wakeup, KicksCoalesceIntoOneSignal) {
  ASSERT_TRUE(wakeup_available());
  wakeup_install(count_wake);
  EXPECT_EQ(handled_after_kicks(1), 1) << "a kick wakes the main line";
  EXPECT_EQ(handled_after_kicks(5000), 1) << "a flood of kicks queues one signal";
  EXPECT_EQ(handled_after_kicks(5000), 1) << "and after it was handled, the next kick sends one again";
  wakeup_remove();
}
