// Scene 6, the oxygen atom: its three steps.
#pragma once

#include <cstdint>

void scene6_begin();
void scene6_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene6_end();
