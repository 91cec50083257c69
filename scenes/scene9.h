// Scene 9, the voyage map: its three steps.
#pragma once

#include <cstdint>

void scene9_begin();
void scene9_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene9_end();
