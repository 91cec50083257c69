// Scene 2, the probe breathing: its three steps.
#pragma once

#include <cstdint>

void scene2_begin();
void scene2_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene2_end();
