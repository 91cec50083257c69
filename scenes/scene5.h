// Scene 5, the Sun: its three steps.
#pragma once

#include <cstdint>

void scene5_begin();
void scene5_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene5_end();
