// The real clock's wake-up of the show's main line, for the backplane (machine.cpp): a signal
// bound to the main line's thread, sent by a timer armed at the earliest device event and by
// host threads that made work for a device. A build without it (WebAssembly: no signals, no
// threads) has machine_wakeup_none.cpp instead, and its machine runs the simulated clock only.
#pragma once

#include <cstdint>
#include <ctime>

// False when this build has no real-time wake-up.
bool wakeup_available();
// Binds the wake-up to the calling thread; on_wake runs in its signal handler. False when no
// timer could be made (kicks still work).
bool wakeup_install(void (*on_wake)());
void wakeup_remove();
// Arms the timer at host monotonic time at_ns (nanoseconds), or disarms it for -1.
void wakeup_arm(int64_t at_ns);
// HLT: with the wake-up blocked, due() tells whether an interrupt is already due; if so the
// wake-up is unblocked again and true returned. Otherwise sleeps until a wake-up has been
// handled or the timeout has passed (none: no limit) and returns false.
bool wakeup_halt(bool (*due)(), const timespec* timeout);
// From any thread: sends the wake-up unless called on the bound thread (then false: the
// caller marks the work pending itself). A kick while another is still on its way sends
// nothing: the handler that runs for the first one sees the work of both.
bool wakeup_kick();
