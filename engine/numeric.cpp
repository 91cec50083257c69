// Integer helpers: generator, hash, sine tables, angle and root. Only the table builds and
// angle1024 use floating point; the lookups are a mask and a read.
#include "engine/numeric.h"

#include <cmath>

#include "math/show_math.h"

int32_t sine_table_1024[SINE_STEPS];
int sine_table_1024_built = 0;
int32_t sine_table_256[SINE_STEPS];
int sine_table_256_built = 0;

static uint32_t random_word = 1;

void build_sine_table_1024() {
  if (sine_table_1024_built) return;
  // pi to 15 significant digits: no entry is near a rounding boundary, so this is exact.
  for (int i = 0; i < SINE_STEPS; i++) {
    double a = i * 2.0 * 3.14159265358979 * (1.0 / 1024.0);
    sine_table_1024[i] = (int32_t)std::floor(1024.0 * math_sin(a) + 0.5);
  }
  sine_table_1024_built = 1;
}

void build_sine_table_256() {
  if (sine_table_256_built) return;
  for (int i = 0; i < SINE_STEPS; i++)
    sine_table_256[i] = (int32_t)std::floor(256.0 * math_sin(i * 6.283185307179586 / 1024.0) + 0.5);
  sine_table_256_built = 1;
}

uint32_t seed_random(uint32_t seed) {
  random_word = seed ? seed : 1;  // xorshift has a fixed point at 0
  return random_word;
}

uint32_t random_state() { return random_word; }

uint32_t next_xorshift() {
  uint32_t x = random_word;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random_word = x;
  return x;
}

int32_t random_range(int32_t lo, int32_t hi) {
  uint32_t span = (uint32_t)hi - (uint32_t)lo + 1u;
  uint32_t r = next_xorshift();
  return (int32_t)((uint32_t)lo + (span ? r % span : r));
}

uint32_t hash32(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u + b * 0x9E37u + 0x9E3779B9u;  // 0x9E37 on purpose: 16 bits
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  h *= 0xC2B2AE3Du;
  h ^= h >> 16;
  return h;
}

int32_t angle1024(int32_t y, int32_t x) {
  if (x == 0 && y == 0) return 0;
  double a = math_atan2((double)y, (double)x) * 1024.0 / 6.283185307179586;
  return (int32_t)std::floor(a + 0.5) & ANGLE_MASK;
}

int32_t isqrt(int32_t n) {
  if (n <= 0) return 0;
  uint32_t v = (uint32_t)n;
  uint32_t bit = 1u << 30;
  while (bit > v) bit >>= 2;
  uint32_t root = 0;
  while (bit != 0) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return (int32_t)root;
}
