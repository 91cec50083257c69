// Scene 7, rain, then the cracked ground: its three steps.
#pragma once

#include <cstdint>

void scene7_begin();
void scene7_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene7_end();
