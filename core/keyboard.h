// The keyboard handler that turns the Esc key into the quit request.
#pragma once

void keyboard_install();
void keyboard_remove();
void keyboard_isr();  // interrupt 9 handler
