// The retrace lock on the simulated clock: measurement limits, the fallback, the handler's
// re-arming in the normal, late and stalled cases, and the keyboard's quit request.
#include "core/clock.h"
#include "core/keyboard.h"
#include "core/options.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr MachineTime CLOCK = TIME_UNITS_PER_CLOCK;

void boot(bool display) {
  MachineConfig config{};
  config.simulated = true;
  config.display = display;
  machine_init(config);
  // Start the display grid a little after a clock edge so readings never straddle one.
  machine_sim_advance(CLOCK - machine_now() % CLOCK + 8);
}

void set_display(std::vector<uint32_t> clocks) {
  std::vector<MachineTime> periods;
  for (uint32_t c : clocks) periods.push_back(c * CLOCK);
  vga_set_timing(periods.data(), int(periods.size()), vga_standard_retrace());
}

uint32_t ticks_over(MachineTime span) {
  uint32_t before = tick_count;
  machine_sim_advance(span);
  return tick_count - before;
}

uint16_t channel0() {
  outportb(0x43, 0x00);
  uint8_t low = inportb(0x40);
  return uint16_t(low | (inportb(0x40) << 8));
}

}  // namespace

TEST(ClockStart, LocksToTheStandardDisplay) {
  boot(true);
  clock_start();
  ASSERT_EQ(clock_is_retrace_locked(), 1);
  uint32_t expected = uint32_t(vga_standard_period() / CLOCK);
  EXPECT_NEAR(double(clock_retrace_period()), double(expected), 1.0);
  EXPECT_EQ(clock_rate_mhz() / 1000, 70u);
  // One tick per display frame, none missed.
  uint32_t ticks = ticks_over(100 * vga_standard_period());
  EXPECT_EQ(ticks, 100u);
  EXPECT_EQ(missed_retrace_count(), 0u);
  clock_stop();
  EXPECT_EQ(clock_is_retrace_locked(), 0);
}

TEST(ClockStart, MedianLimits) {
  struct Case {
    uint32_t period;
    int locked;
  };
  const Case cases[] = {{19886, 1}, {19887, 0}, {12969, 1}, {12968, 0}};
  for (const Case& c : cases) {
    boot(true);
    set_display({c.period});
    clock_start();
    EXPECT_EQ(clock_is_retrace_locked(), c.locked) << c.period;
    if (c.locked) {
      EXPECT_EQ(clock_retrace_period(), c.period);
      // A 60 Hz display gives 60 ticks a second.
      if (c.period == 19886) {
        EXPECT_EQ(ticks_over(60 * 19886 * CLOCK), 60u);
      }
    } else {
      // The fallback runs at 1193182 / 17045 Hz: 70 ticks in one second (plus the edge).
      EXPECT_NEAR(double(ticks_over(TIME_UNITS_PER_SECOND)), 70.0, 1.0) << c.period;
    }
    clock_stop();
  }
}

TEST(ClockStart, ScatteredPeriodsFallBack) {
  // Five of nine samples more than 32 clocks from the median.
  boot(true);
  set_display({17000, 17100, 16900, 17000, 17200, 16800, 17000, 17150, 16850, 17000});
  clock_start();
  EXPECT_EQ(clock_is_retrace_locked(), 0);
  clock_stop();
  // Six of nine within 32 clocks still lock.
  boot(true);
  set_display({17000, 17020, 16990, 17100, 17010, 16900, 17030, 17000, 17200, 17000});
  clock_start();
  EXPECT_EQ(clock_is_retrace_locked(), 1);
  clock_stop();
}

TEST(ClockStart, NoDisplayFallsBack) {
  boot(false);
  clock_start();
  EXPECT_EQ(clock_is_retrace_locked(), 0);
  EXPECT_EQ(clock_retrace_absent(), 1);
  EXPECT_NEAR(double(ticks_over(10 * TIME_UNITS_PER_SECOND)), 700.0, 1.0);
  clock_stop();
}

TEST(ClockStart, BiosTimeOfDayKeepsItsRate) {
  for (bool display : {true, false}) {
    boot(display);
    clock_start();
    uint32_t before;
    std::memcpy(&before, phys_mem(PHYS_BIOS_TICKS), 4);
    machine_sim_advance(60 * TIME_UNITS_PER_SECOND);
    uint32_t after;
    std::memcpy(&after, phys_mem(PHYS_BIOS_TICKS), 4);
    EXPECT_NEAR(double(after - before), 60 * 1193182.0 / 65536.0, 2.0) << display;
    EXPECT_EQ(pic_in_service(), 0);  // every interrupt acknowledged exactly once
    clock_stop();
  }
}

// The handler's re-arming, driven by hand: the test loads the one-shot, lets the time pass
// with interrupts disabled and then runs the resynchronisation as the handler would.
class Resync : public ::testing::Test {
 protected:
  void lock(uint32_t period) {
    boot(true);
    set_display({period});
    clock_start();
    ASSERT_EQ(clock_is_retrace_locked(), 1);
    ASSERT_EQ(clock_retrace_period(), period);
    cpu_disable_interrupts();
  }
  void TearDown() override { clock_stop(); }
  void one_shot_then_wait(uint32_t count, uint32_t late) {
    outportb(0x43, 0x30);
    outportb(0x40, uint8_t(count));
    outportb(0x40, uint8_t(count >> 8));
    machine_sim_advance(MachineTime(count + late) * CLOCK + 8);
  }
};

TEST_F(Resync, NormalCaseWaitsForTheRetrace) {
  lock(17000);
  while (inportb(0x3DA) & 8) {}
  while (!(inportb(0x3DA) & 8)) {}
  uint32_t missed = missed_retrace_count();
  one_shot_then_wait(17000 - 512, 100);
  EXPECT_EQ(retrace_resync(), 1u);
  EXPECT_EQ(missed_retrace_count(), missed);
  EXPECT_NEAR(double(channel0()), 17000.0 - 512.0, 2.0);
}

TEST_F(Resync, SevenHundredClocksLateIsMissed) {
  lock(17000);
  uint32_t missed = missed_retrace_count();
  one_shot_then_wait(1000, 700);
  EXPECT_EQ(retrace_resync(), 1u);
  EXPECT_EQ(missed_retrace_count(), missed + 1);
  EXPECT_NEAR(double(channel0()), 17000.0 - 512.0 - 188.0, 1.0);
}

TEST_F(Resync, LongStallCountsTheSkippedFrames) {
  lock(17000);
  one_shot_then_wait(1000, 60000);
  EXPECT_EQ(retrace_resync(), 4u);  // x = 59488
  EXPECT_NEAR(double(channel0()), 8000.0, 1.0);
}

TEST_F(Resync, WakeUpTooCloseSkipsOneMoreFrame) {
  lock(17000);
  // x = 16000: next would be 17000 - 512 - 16000 = 488 < 1024.
  one_shot_then_wait(1000, 16512);
  EXPECT_EQ(retrace_resync(), 2u);
  EXPECT_NEAR(double(channel0()), 488.0 + 17000.0, 1.0);
}

TEST_F(Resync, RearmThatWouldBeNegativeSkipsOneMoreFrame) {
  lock(17000);
  // x = 16700: 17000 - 512 - 16700 is negative, so one more frame is counted and the
  // one-shot waits for the retrace after next.
  one_shot_then_wait(1000, 17212);
  EXPECT_EQ(retrace_resync(), 2u);
  EXPECT_NEAR(double(channel0()), 2.0 * 17000 - 512 - 16700, 1.0);
}

// A one-shot armed off the grid (the retrace falls outside every polling window) is found
// again within a frame period's worth of search steps, and time keeps its pace meanwhile.
TEST(ClockLostGrid, PollingWindowSweepsBackOntoTheRetrace) {
  const uint32_t period = 17000;
  for (uint32_t offset : {2000u, 6000u, 12000u, 16000u}) {
    boot(true);
    set_display({period});
    clock_start();
    ASSERT_EQ(clock_is_retrace_locked(), 1);
    // Put the next wake-up `offset` clocks after where it belongs.
    cpu_disable_interrupts();
    while (inportb(0x3DA) & 8) {}
    while (!(inportb(0x3DA) & 8)) {}
    outportb(0x43, 0x30);
    uint32_t count = period - 512 + offset;
    if (count > period) count -= period;
    outportb(0x40, uint8_t(count));
    outportb(0x40, uint8_t(count >> 8));
    cpu_enable_interrupts();
    uint32_t before = tick_count;
    machine_sim_advance(MachineTime(30) * period * CLOCK);
    uint32_t missed = missed_retrace_count();
    machine_sim_advance(MachineTime(20) * period * CLOCK);
    EXPECT_EQ(missed_retrace_count(), missed) << "still lost after 30 frames, offset " << offset;
    EXPECT_NEAR(double(tick_count - before), 50.0, 2.0) << offset;
    clock_stop();
  }
}

// One retrace that comes later than its place (as when the handler is held up in its poll
// across the short pulse) costs that one retrace: the grid is still right, so the next handler
// finds its retrace where it belongs instead of sweeping the frame and missing all the way.
TEST(ClockHiccup, ARetraceOutOfPlaceCostsOneMiss) {
  const uint32_t period = 17000;
  boot(true);
  // Every twelfth retrace 1200 clocks late, beyond the poll, and the next one nearly back on
  // the grid (100 clocks after its place).
  std::vector<uint32_t> frames(10, period);
  frames.push_back(period + 1200);
  frames.push_back(period - 1100);
  set_display(frames);
  clock_start();
  ASSERT_EQ(clock_is_retrace_locked(), 1);
  machine_sim_advance(MachineTime(24) * period * CLOCK);
  uint32_t missed = missed_retrace_count();
  uint32_t before = tick_count;
  machine_sim_advance(MachineTime(120) * period * CLOCK);
  EXPECT_EQ(missed_retrace_count() - missed, 10u) << "one miss for each retrace out of place";
  EXPECT_NEAR(double(tick_count - before), 120.0, 1.0);
  clock_stop();
}

// A handler held off for any part of a frame still keeps time: over a sweep of stalls the
// ticks counted always equal the retraces that went by.
TEST(ClockStall, TicksFollowTheRetracesWhateverTheStall) {
  const uint32_t period = 17000;
  for (uint32_t stall = 0; stall < 3 * period; stall += 997) {
    boot(true);
    set_display({period});
    clock_start();
    ASSERT_EQ(clock_is_retrace_locked(), 1);
    machine_sim_advance(5 * period * CLOCK);
    uint32_t before = tick_count;
    MachineTime start = machine_now();
    cpu_disable_interrupts();
    machine_sim_advance(MachineTime(stall) * CLOCK);
    cpu_enable_interrupts();
    machine_sim_advance(MachineTime(10 * period) * CLOCK);
    double frames = double(machine_now() - start) / double(period * CLOCK);
    EXPECT_NEAR(double(tick_count - before), frames, 1.0) << "stall " << stall;
    clock_stop();
  }
}

TEST(ClockHook, RunsOncePerLockedHandlerAndNeverInTheFallback) {
  static int calls;
  for (bool display : {true, false}) {
    boot(display);
    clock_start();
    calls = 0;
    set_tick_hook([] { calls++; });
    uint32_t before = tick_count;
    // A stall makes one handler run count several ticks; the hook still runs once for it.
    cpu_disable_interrupts();
    machine_sim_advance(3 * vga_standard_period());
    cpu_enable_interrupts();
    machine_sim_advance(20 * vga_standard_period());
    uint32_t ticks = tick_count - before;
    if (display) {
      EXPECT_GT(ticks, 20u);
      uint32_t extra = ticks - uint32_t(calls);  // the stalled run's n - 1
      EXPECT_TRUE(extra == 2 || extra == 3) << ticks << " ticks, " << calls << " hook calls";
    } else {
      EXPECT_EQ(calls, 0);
    }
    set_tick_hook(nullptr);
    clock_stop();
  }
}

TEST(Keyboard, OnlyEscPressSetsQuit) {
  boot(false);
  keyboard_install();
  struct Case {
    uint8_t code;
    int quits;
  };
  const Case cases[] = {{0x81, 0}, {0x1E, 0}, {0x9E, 0}, {0x39, 0}, {0x01, 1}};
  for (const Case& c : cases) {
    stop_requested = 0;
    keyboard_host_push(c.code);
    machine_sim_advance(CLOCK);
    EXPECT_EQ(stop_requested, c.quits) << int(c.code);
    EXPECT_EQ(pic_in_service(), 0);
  }
  stop_requested = 0;
  keyboard_remove();
  // Back with the BIOS handler, Esc no longer reaches the show.
  keyboard_host_push(0x01);
  machine_sim_advance(CLOCK);
  EXPECT_EQ(stop_requested, 0);
}

// Keys typed before the show's handler is installed wait in the keyboard, as in its own
// buffer: an Esc piped in before the start still ends the show.
TEST(Keyboard, EscBeforeTheHandlerIsKept) {
  boot(false);
  stop_requested = 0;
  keyboard_host_push(0x1E);
  keyboard_host_push(0x01);
  machine_sim_advance(CLOCK);  // the BIOS handler is in place: nothing is taken
  EXPECT_EQ(stop_requested, 0);
  keyboard_install();
  machine_sim_advance(CLOCK);
  EXPECT_EQ(stop_requested, 1);
  stop_requested = 0;
  keyboard_remove();
}

// With no tick coming (no timer handler at all), a set quit request ends the wait in every
// idle mode: nothing may keep a show that was asked to stop.
TEST(WaitNextTick, QuitRequestEndsAWaitWithoutTicks) {
  for (int mode : {0, 1}) {
    boot(false);
    dos_set_vector(8, [] { outportb(0x20, 0x20); });  // a handler that took the timer's line
    set_idle_mode(mode);
    stop_requested = 1;
    uint32_t last = tick_count;
    wait_next_tick(last);
    EXPECT_EQ(tick_count, last) << "mode " << mode;
    EXPECT_EQ(wait_ms(1000), 0u) << "mode " << mode;
    stop_requested = 0;
  }
  set_idle_mode(1);
}

TEST(WaitNextTick, IdlesUntilTheNextTick) {
  boot(false);
  clock_start();
  set_idle_mode(1);
  uint32_t last = tick_count;
  MachineTime before = machine_now();
  wait_next_tick(last);
  EXPECT_EQ(tick_count, last + 1);
  EXPECT_LE(machine_now() - before, MachineTime(17045) * CLOCK + CLOCK);
  clock_stop();
}

TEST(WaitNextTick, FrozenClockStillWaitsOnTheRealTicks) {
  boot(false);
  clock_start();
  clock_freeze(1);
  uint32_t frozen = clock_now();
  uint32_t last = tick_count;
  wait_next_tick(last);
  EXPECT_EQ(tick_count, last + 1);
  EXPECT_EQ(clock_now(), frozen);
  clock_freeze(0);
  clock_stop();
}
