// Scene 12, flatline and rewind: its three steps.
#pragma once

#include <cstdint>

void scene12_begin();
void scene12_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene12_end();
