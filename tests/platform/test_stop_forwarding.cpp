// The host's stop request: Esc presses every half second, and once a second has passed
// without the show ending, the force-stop hook as well (the show's keyboard path may be gone).
#include "platform/host.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

int forced;
void count_force() { ++forced; }

}  // namespace

TEST(StopForwarding, EscFirstThenForceAfterASecond) {
  MachineConfig config{};
  config.simulated = true;
  machine_init(config);
  HostState state{};
  state.machine_up.store(1);
  state.force_stop = count_force;
  forced = 0;
  host_forward_interrupt(&state);  // not asked to stop: nothing
  EXPECT_EQ(state.last_escape_ms, 0);
  state.interrupted.store(1);
  auto start = std::chrono::steady_clock::now();
  int forced_at_half = -1;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1300)) {
    host_forward_interrupt(&state);
    if (forced_at_half < 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(700))
      forced_at_half = forced;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(state.first_escape_ms, 0);
  EXPECT_EQ(forced_at_half, 0) << "Esc alone for the first second";
  EXPECT_GE(forced, 1) << "then the show is stopped without its keyboard";
  machine_shutdown();
}
