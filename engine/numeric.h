// Integer helpers every drawer leans on: the xorshift generator, the stateless placement hash,
// the two 1024-step sine tables and their lookups, an integer angle from a vector and an
// integer square root. Angles are 1024ths of a turn, masked with 1023 at every lookup.
#pragma once

#include <cstdint>

constexpr int SINE_STEPS = 1024;
constexpr int ANGLE_MASK = 1023;

// 10 fractional bits (1024 = 1.0); read by the camera and the texture drawers.
// Filled by camera_init on its first call.
extern int32_t sine_table_1024[SINE_STEPS];
extern int sine_table_1024_built;
// 8 fractional bits (256 = 1.0); read by sin1024/cos1024 and the streak stars.
// Filled by scene_begin_common on its first call.
extern int32_t sine_table_256[SINE_STEPS];
extern int sine_table_256_built;

void build_sine_table_1024();  // no-op once built
void build_sine_table_256();   // no-op once built

uint32_t seed_random(uint32_t seed);  // returns the stored state (1 for seed 0)
uint32_t random_state();
uint32_t next_xorshift();
// lo..hi inclusive; hi - lo + 1 must not wrap to 0.
int32_t random_range(int32_t lo, int32_t hi);

uint32_t hash32(uint32_t a, uint32_t b);

inline int32_t sin1024(int32_t angle) { return sine_table_256[angle & ANGLE_MASK]; }
inline int32_t cos1024(int32_t angle) { return sine_table_256[(angle + 256) & ANGLE_MASK]; }

int32_t angle1024(int32_t y, int32_t x);  // direction of (x, y), 0..1023
int32_t isqrt(int32_t n);                 // floor(sqrt(n)); 0 for n <= 0
