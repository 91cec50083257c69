// Scene 8, the heliosphere: its three steps.
#pragma once

#include <cstdint>

void scene8_begin();
void scene8_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene8_end();
