// Scene 10, NOUS and AUTRES: its three steps.
#pragma once

#include <cstdint>

void scene10_begin();
void scene10_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene10_end();
