// Scene 1, the termination shock: its three steps.
#pragma once

#include <cstdint>

void scene1_begin();
void scene1_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene1_end();
