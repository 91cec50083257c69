// Shared bits of the data generator: a seeded random source (so every run
// writes the same bytes), a VGA palette record and file output helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr double GEN_PI = 3.14159265358979323846;
constexpr double GEN_TAU = 2.0 * GEN_PI;

// xorshift32: small, fast, and the same sequence on every machine.
struct GenRandom {
  uint32_t state;  // never 0
};

GenRandom gen_random(uint32_t seed);
uint32_t gen_next(GenRandom& r);
// Uniform in [0, 1).
double gen_uniform(GenRandom& r);
// Uniform in [-1, 1).
double gen_bipolar(GenRandom& r);

// 256 entries of 6-bit (R, G, B), as the DAC takes them.
struct GenPalette {
  uint8_t rgb[768];
};

void gen_palette_clear(GenPalette& p);
void gen_palette_set(GenPalette& p, int index, int r, int g, int b);
// Linear ramp from (r0, g0, b0) at first to (r1, g1, b1) at first + count - 1.
void gen_palette_ramp(GenPalette& p, int first, int count, int r0, int g0, int b0, int r1, int g1, int b1);

// Writes bytes to dir/name, creating the folder; 0 on success.
int gen_write_file(const std::string& dir, const std::string& name, const uint8_t* data, size_t size);

// Clamp helpers used by every painter.
inline double gen_clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
inline int gen_clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
