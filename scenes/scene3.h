// Scene 3, the solar-system map with its comets: its three steps.
#pragma once

#include <cstdint>

void scene3_begin();
void scene3_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene3_end();
