// The frame clock: the PIT's channel 0 as a one-shot re-armed just before every vertical
// retrace (or free-running at 70 Hz where the retrace can't be measured), the timer handler that
// counts ticks and keeps the BIOS time of day at its own 18.2 Hz, the tick wait, and the frozen
// clock that a recording steps by hand.
//
// Leans on the PIT (ports 40h..43h, 61h), the VGA status register 3DAh, the master interrupt
// controller and the interrupt vector services of platform/pc.h.
#include "core/clock.h"

#include "core/keyboard.h"

#include "platform/pc.h"

#include <algorithm>

volatile uint32_t tick_count;

namespace {

constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_CHANNEL2 = 0x42;
constexpr uint16_t PIT_COMMAND = 0x43;
constexpr uint16_t PORT_B = 0x61;
constexpr uint16_t VGA_STATUS = 0x3DA;
constexpr uint8_t VGA_RETRACE = 0x08;

constexpr uint8_t PIT_LATCH0 = 0x00;
constexpr uint8_t PIT_ONESHOT0 = 0x30;
constexpr uint8_t PIT_SQUARE0 = 0x36;
constexpr uint8_t PIT_LATCH2 = 0x80;
constexpr uint8_t PIT_RATE2 = 0xB4;

constexpr uint32_t FALLBACK_COUNT = 17045;  // 1193182 / 17045 = 70.002 Hz
constexpr uint32_t MEASURE_LIMIT = 40000;   // 33.5 ms without a change: no retrace
constexpr uint32_t EARLY = 512;             // the one-shot fires this early
constexpr uint32_t ON_TIME = 672;           // later than this the retrace is missed
constexpr uint32_t POLL_LIMIT = 1536;       // stop waiting for the retrace here
constexpr uint32_t MIN_REARM = 1024;        // closer wake-ups skip one more frame
constexpr uint32_t SEARCH_STEP = 1024;      // how far a lost grid moves per frame

struct Clock {
  volatile int retrace_locked;
  volatile uint32_t retrace_period;    // PIT clocks per display frame
  volatile uint32_t bios_accumulator;  // PIT clocks since the BIOS handler last ran
  volatile uint32_t missed_retraces;
  volatile uint32_t blind_polls;  // handlers in a row that came on time and saw no retrace
  TickHook volatile tick_hook;
  int frozen;
  uint32_t frozen_count;
  int idle_mode;
  int idle_method;     // -1 undecided, 1 HLT, 2 time-slice release
  int retrace_seen;    // the status bit was seen set while measuring
  int retrace_absent;  // ... and it never was: no display
  InterruptHandler saved_timer_vector;
  uint8_t saved_port_b;
};

Clock clk = {0, 0, 0, 0, 0, nullptr, 0, 0, 1, -1, 0, 0, nullptr, 0};

uint16_t read_channel2() {
  outportb(PIT_COMMAND, PIT_LATCH2);
  uint8_t low = inportb(PIT_CHANNEL2);
  uint8_t high = inportb(PIT_CHANNEL2);
  return uint16_t(low | (high << 8));
}

uint16_t read_channel0() {
  outportb(PIT_COMMAND, PIT_LATCH0);
  uint8_t low = inportb(PIT_CHANNEL0);
  uint8_t high = inportb(PIT_CHANNEL0);
  return uint16_t(low | (high << 8));
}

void load_channel0(uint8_t command, uint32_t count) {
  outportb(PIT_COMMAND, command);
  outportb(PIT_CHANNEL0, uint8_t(count));
  outportb(PIT_CHANNEL0, uint8_t(count >> 8));
}

// Waits for the start of a retrace; *reading is channel 2 at that moment. 0 on failure.
int measure_one_retrace(uint16_t* reading) {
  uint16_t reference = read_channel2();
  while (inportb(VGA_STATUS) & VGA_RETRACE) {
    clk.retrace_seen = 1;
    if (uint16_t(reference - read_channel2()) > MEASURE_LIMIT) return 0;
  }
  reference = read_channel2();
  while (!(inportb(VGA_STATUS) & VGA_RETRACE)) {
    if (uint16_t(reference - read_channel2()) > MEASURE_LIMIT) return 0;
  }
  clk.retrace_seen = 1;
  *reading = read_channel2();
  return 1;
}

void start_channel2() {
  clk.saved_port_b = inportb(PORT_B);
  outportb(PORT_B, uint8_t((clk.saved_port_b & 0xFC) | 1));
  outportb(PIT_COMMAND, PIT_RATE2);
  outportb(PIT_CHANNEL2, 0);
  outportb(PIT_CHANNEL2, 0);
}

uint32_t latency() { return uint16_t(65536 - read_channel0()); }

void timer_isr() {
  uint32_t add;
  if (clk.retrace_locked) {
    uint32_t n = retrace_resync();
    tick_count = tick_count + n;
    if (TickHook hook = clk.tick_hook) hook();
    add = clk.retrace_period * n;
  } else {
    tick_count = tick_count + 1;
    add = FALLBACK_COUNT;
  }
  uint32_t accumulated = clk.bios_accumulator + add;
  if (accumulated >= 65536) {
    clk.bios_accumulator = accumulated - 65536;
    clk.saved_timer_vector();  // acknowledges the interrupt controller itself
    return;
  }
  clk.bios_accumulator = accumulated;
  outportb(0x20, 0x20);
}

}  // namespace

uint32_t measure_retrace_period() {
  uint16_t previous;
  if (!measure_one_retrace(&previous)) return 0;
  uint32_t samples[9];
  for (uint32_t& sample : samples) {
    uint16_t reading;
    if (!measure_one_retrace(&reading)) return 0;
    sample = uint16_t(previous - reading);
    previous = reading;
  }
  std::sort(samples, samples + 9);
  uint32_t median = samples[4];
  if (median < 12969 || median > 19886) return 0;
  int close = 0;
  for (uint32_t s : samples)
    if ((s > median ? s - median : median - s) <= 32) close++;
  return close >= 6 ? median : 0;
}

uint32_t retrace_resync() {
  uint32_t period = clk.retrace_period;
  uint32_t late = latency();
  bool on_time = late <= ON_TIME;
  if (on_time) {
    uint8_t status = inportb(VGA_STATUS);
    while (!(status & VGA_RETRACE)) {
      late = latency();
      if (late > POLL_LIMIT) break;
      status = inportb(VGA_STATUS);
    }
    if (status & VGA_RETRACE) {
      clk.blind_polls = 0;
      load_channel0(PIT_ONESHOT0, period - EARLY);
      return 1;
    }
  }
  clk.missed_retraces = clk.missed_retraces + 1;
  clk.blind_polls = on_time ? clk.blind_polls + 1 : 0;
  uint32_t x = late > EARLY ? late - EARLY : 0;
  uint32_t n = x / period + 1;
  uint32_t into = x % period;
  // Handlers that come on time and still see no retrace, frame after frame, have lost the grid
  // (the host held the start-up or a re-arm up for longer than the early margin): move the next
  // wake-up earlier by a step each frame, so the polling window sweeps the frame and finds the
  // retrace again within a few dozen frames instead of waiting for the clocks to drift back
  // into line. One such handler alone was only held up during its poll, across the short
  // pulse, and the grid is right: sweeping then would cost a whole sweep of misses.
  if (clk.blind_polls >= 2) into = (into + SEARCH_STEP) % period;
  // period - 512 - into may be negative: that too is a wake-up too close to the retrace.
  uint32_t next;
  if (into + EARLY + MIN_REARM > period) {
    next = 2 * period - EARLY - into;
    n += 1;
  } else {
    next = period - EARLY - into;
  }
  load_channel0(PIT_ONESHOT0, next);
  return n;
}

void clock_start() {
  clk.retrace_seen = 0;
  start_channel2();
  uint32_t period = measure_retrace_period();
  cpu_disable_interrupts();
  clk.saved_timer_vector = dos_get_vector(8);
  dos_set_vector(8, timer_isr);
  clk.retrace_locked = 0;
  clk.blind_polls = 0;
  clk.bios_accumulator = 0;
  uint16_t reading;
  if (period != 0 && measure_one_retrace(&reading)) {
    clk.retrace_period = period;
    load_channel0(PIT_ONESHOT0, period - EARLY);
    clk.retrace_locked = 1;
  } else {
    load_channel0(PIT_SQUARE0, FALLBACK_COUNT);
  }
  outportb(PORT_B, clk.saved_port_b);
  clk.retrace_absent = !clk.retrace_seen;
  cpu_enable_interrupts();
}

void clock_stop() {
  cpu_disable_interrupts();
  clk.retrace_locked = 0;
  if (clk.saved_timer_vector) dos_set_vector(8, clk.saved_timer_vector);
  load_channel0(PIT_SQUARE0, 0);
  cpu_enable_interrupts();
}

void clock_restart() {
  clock_stop();
  clock_start();
}

int clock_is_retrace_locked() { return clk.retrace_locked; }

uint32_t clock_rate_mhz() {
  if (clk.retrace_locked && clk.retrace_period) return 1193180000u / clk.retrace_period;
  return 70001;
}

uint32_t missed_retrace_count() { return clk.missed_retraces; }

uint32_t clock_retrace_period() { return clk.retrace_period; }

int clock_retrace_absent() { return clk.retrace_absent; }

void set_tick_hook(TickHook hook) {
  cpu_disable_interrupts();
  clk.tick_hook = hook;
  cpu_enable_interrupts();
}

TickHook get_tick_hook() { return clk.tick_hook; }

uint32_t clock_now() { return clk.frozen ? clk.frozen_count : tick_count; }

void clock_freeze(int on) {
  clk.frozen_count = tick_count;
  clk.frozen = on != 0;
}

void clock_step() { clk.frozen_count++; }

int clock_is_frozen() { return clk.frozen; }

uint32_t ticks_between(uint32_t a, uint32_t b) { return b >= a ? b - a : 0xFFFFFFFFu - a + b + 1; }

uint32_t ticks_to_ms(uint32_t a, uint32_t b) { return ticks_between(a, b) * 1000u / CLOCK_TICKS_PER_SECOND; }

uint32_t wait_ms(uint32_t ms) {
  uint32_t start = tick_count;
  uint32_t ticks = ms * CLOCK_TICKS_PER_SECOND / 1000u;
  while (tick_count - start < ticks && !stop_request_pending()) wait_next_tick(tick_count);
  return tick_count - start;
}

void set_idle_mode(int mode) { clk.idle_mode = mode; }

// Returns early once stop_requested is set: a show whose ticks have stopped (a handler that
// took the timer's vector) must still end when asked to.
void wait_next_tick(uint32_t last) {
  if (clk.idle_mode == 0) {
    while (tick_count == last && !stop_request_pending()) {}
    return;
  }
  if (clk.idle_method < 0) clk.idle_method = (cpu_privilege_level() & 3) == 0 ? 1 : 2;
  if (clk.idle_method == 1) {
    for (;;) {
      cpu_disable_interrupts();
      if (tick_count != last || stop_request_pending()) {
        cpu_enable_interrupts();
        return;
      }
      cpu_enable_and_halt();
    }
  }
  while (tick_count == last && !stop_request_pending()) dos_release_time_slice();
}
