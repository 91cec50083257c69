// The keyboard handler that turns the Esc key into the stop request.
#pragma once

// Non-zero once Esc was pressed (the keyboard handler) or the host forced the stop (a show
// whose keyboard path no longer answers). Written from interrupt context and host threads,
// read by the tick waits, the recorder's pacing and the show's pass, which then ends the show.
extern volatile int stop_requested;
// The request read and written as one atomic word: a host thread sets it while the show's thread
// reads it, so the show's own code goes through these (a plain access would be a data race).
inline int stop_request_pending() { return __atomic_load_n(&stop_requested, __ATOMIC_ACQUIRE); }
inline void stop_request_set(int value) { __atomic_store_n(&stop_requested, value, __ATOMIC_RELEASE); }

void keyboard_install();
void keyboard_remove();
void keyboard_isr();  // interrupt 9 handler
