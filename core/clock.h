// The frame clock: PIT ticks locked to the vertical retrace (or 70 Hz free-running), the tick
// wait, and the frozen clock the recorder steps. The timer handler writes tick_count; the main
// line only reads it.
#pragma once

#include <cstdint>

typedef void (*TickHook)();

// The show's tick rate for every conversion of ticks to time (the live clock may run a little
// off it when locked to a display that is not exactly 70 Hz; recordings never do).
constexpr uint32_t CLOCK_TICKS_PER_SECOND = 70;

extern volatile uint32_t tick_count;  // ticks since start; written only by the timer handler

void clock_start();
void clock_stop();
void clock_restart();
int clock_is_retrace_locked();
uint32_t clock_rate_mhz();  // tick rate in thousandths of a hertz
uint32_t missed_retrace_count();
uint32_t clock_retrace_period();  // PIT clocks per display frame, valid while locked
// 1 when clock_start never saw the retrace bit set (no display): nothing to wait for.
int clock_retrace_absent();
void set_tick_hook(TickHook hook);  // changed with interrupts disabled
TickHook get_tick_hook();
uint32_t clock_now();  // the frozen count while frozen, else tick_count
void clock_freeze(int on);
void clock_step();
int clock_is_frozen();
uint32_t ticks_between(uint32_t a, uint32_t b);  // b - a modulo 2^32
uint32_t ticks_to_ms(uint32_t a, uint32_t b);
uint32_t wait_ms(uint32_t ms);
void set_idle_mode(int mode);  // 1 idle between ticks (default), 0 spin
void wait_next_tick(uint32_t last);

// Exposed for tests: the pieces of the retrace lock.
uint32_t measure_retrace_period();  // PIT clocks, 0 when the retrace can't be locked to
uint32_t retrace_resync();          // ticks to count; runs inside the timer handler
