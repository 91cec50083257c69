// Scene 4, two probes parting: its three steps.
#pragma once

#include <cstdint>

void scene4_begin();
void scene4_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene4_end();
