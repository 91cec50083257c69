// Random source, palette building and file output for the data generator.
#include "tools/gen_data/gen_common.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

// Supplies repeatable random numbers, clamped palette entries and file writing. Each draw advances
// the caller's GenRandom, so the order of draws decides the values. Ramps go through the
// single-entry setter and share its limits.
GenRandom gen_random(uint32_t seed) {
  // Xorshift would stay at zero forever, so a zero seed is swapped for a fixed one.
  GenRandom r{seed ? seed : 0x9E3779B9u};
  // Stir the seed so that nearby seeds give unrelated sequences.
  for (int i = 0; i < 8; ++i) gen_next(r);
  return r;
}

uint32_t gen_next(GenRandom& r) {
  uint32_t x = r.state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  r.state = x;
  return x;
}

// Keeps the top 24 bits, so the largest result is 16777215 / 16777216, just under 1.
double gen_uniform(GenRandom& r) { return (gen_next(r) >> 8) * (1.0 / 16777216.0); }

double gen_bipolar(GenRandom& r) { return gen_uniform(r) * 2.0 - 1.0; }

void gen_palette_clear(GenPalette& p) { std::memset(p.rgb, 0, sizeof p.rgb); }

void gen_palette_set(GenPalette& p, int index, int r, int g, int b) {
  if (index < 0 || index > 255) return;
  p.rgb[index * 3 + 0] = static_cast<uint8_t>(gen_clampi(r, 0, 63));
  p.rgb[index * 3 + 1] = static_cast<uint8_t>(gen_clampi(g, 0, 63));
  p.rgb[index * 3 + 2] = static_cast<uint8_t>(gen_clampi(b, 0, 63));
}

void gen_palette_ramp(GenPalette& p, int first, int count, int r0, int g0, int b0, int r1, int g1, int b1) {
  for (int i = 0; i < count; ++i) {
    // A ramp of one entry takes the first colour instead of dividing by zero. From 0 to 10 over 5
    // entries, d is 4 and entry 1 is (10 + 2) / 4 = 3.
    int d = count > 1 ? count - 1 : 1;
    // Rounded, so both ends are hit exactly.
    gen_palette_set(p, first + i, (r0 * (d - i) + r1 * i + d / 2) / d, (g0 * (d - i) + g1 * i + d / 2) / d,
                    (b0 * (d - i) + b1 * i + d / 2) / d);
  }
}

int gen_write_file(const std::string& dir, const std::string& name, const uint8_t* data, size_t size) {
  std::filesystem::path path = std::filesystem::path(dir) / name;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return 1;
  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return 2;
  size_t written = size ? std::fwrite(data, 1, size, f) : 0;
  // Closing flushes buffered bytes, so a write error may only show here.
  int closed = std::fclose(f);
  return (written == size && closed == 0) ? 0 : 3;
}
