// Scene 11, the sphere of atoms and the day counter: its three steps.
#pragma once

#include <cstdint>

void scene11_begin();
void scene11_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene11_end();
