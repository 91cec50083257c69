// The stop guard in a child process of its own (it ends the process): its rescue runs the
// given seconds after the first stop request, not before, and later while the process still
// makes progress on its way out (a recording putting its last frames into the file), until that
// progress has stood still for a second.
#include "platform/host_stop_guard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int RESCUE_CODE = 7;
std::atomic<unsigned> progress_count{0};

int rescue() { return RESCUE_CODE; }
unsigned progress() { return progress_count.load(); }

// How the child's process moves after the stop request.
struct Case {
  const char* what;
  bool with_progress;  // the guard is given the progress count
  int moving_ms;       // the count grows this long after the request, then stands still
  double earliest_s;   // the rescue may not come before
};

// The seconds from the stop request to the child's end, and its exit code.
double run_child(const Case& c, int* code) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    host_stop_guard_start(1, rescue, c.with_progress ? progress : nullptr);
    host_stop_guard_arm();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.moving_ms);
    for (;;) {
      if (std::chrono::steady_clock::now() < until) progress_count.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  int status = 0;
  // The child ends by itself or is killed here after a minute: then the case fails.
  for (int i = 0; i < 600 && waitpid(pid, &status, WNOHANG) == 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(StopGuard, RescuesOnceTheProcessStandsStill) {
  const Case cases[] = {
      {"no progress count", false, 3000, 1.0},
      {"a count that never moves", true, 0, 1.0},
      {"a count that moves for 3 s", true, 3000, 3.0},
  };
  for (const Case& c : cases) {
    int code = 0;
    double seconds = run_child(c, &code);
    EXPECT_EQ(code, RESCUE_CODE) << c.what;
    EXPECT_GE(seconds, c.earliest_s) << c.what << ": rescued too early";
    // A process that stands still is rescued within a second or two of its deadline (a loaded
    // machine may take longer; a minute means it never was).
    EXPECT_LT(seconds, 60.0) << c.what;
  }
}
