// Host side of the keyboard controller: the window or the terminal hands in scan codes.
#pragma once

#include <cstdint>

// Any thread: queues one scan code (make or break) and wakes the show's thread. Codes beyond
// the queue's room are dropped, as a full keyboard buffer would.
void keyboard_host_push(uint8_t scan_code);
