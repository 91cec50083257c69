// The keyboard handler that turns the Esc key into the stop request.
#pragma once

// Non-zero once Esc was pressed (the keyboard handler) or the host forced the stop (a show
// whose keyboard path no longer answers). Written from interrupt context and host threads,
// read by the tick waits, the recorder's pacing and the show's pass, which then ends the show.
extern volatile int stop_requested;

void keyboard_install();
void keyboard_remove();
void keyboard_isr();  // interrupt 9 handler
