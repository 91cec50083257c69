// Canvas, ordered dithering and value noise for the picture generators.
#include "tools/gen_data/raster.h"

#include "tools/gen_data/gen_common.h"

#include <cmath>

Canvas canvas_make(int width, int height, uint8_t fill) {
  return Canvas{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, fill)};
}

void canvas_set(Canvas& c, int x, int y, uint8_t colour) {
  // Pixels outside the canvas are dropped, so a shape may overhang the edges without wrapping into
  // the next row.
  if (x >= 0 && y >= 0 && x < c.width && y < c.height)
    c.pixels[static_cast<size_t>(y) * c.width + x] = colour;
}

uint8_t canvas_get(const Canvas& c, int x, int y) {
  // Outside the canvas the result is 0, which a caller can't tell from a stored index 0.
  if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 0;
  return c.pixels[static_cast<size_t>(y) * c.width + x];
}

uint8_t ramp_pick(Ramp r, double shade, int x, int y) {
  static const int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // Thresholds run from 1/32 to 31/32. With 16 entries, shade 0.5 lands on 7.5, so half the cells
  // of each 4 x 4 block round up to entry 8 and the rest stay at 7.
  double threshold = (BAYER[y & 3][x & 3] + 0.5) / 16.0;
  int i = static_cast<int>(std::floor(gen_clamp01(shade) * (r.count - 1) + threshold));
  return static_cast<uint8_t>(r.first + gen_clampi(i, 0, r.count - 1));
}

namespace {

// Coordinates are mixed in one after another, with a scramble between, so swapping x and y gives a
// different hash. Unsigned arithmetic makes the overflow well defined.
uint32_t lattice_hash(int x, int y, int z, uint32_t salt) {
  uint32_t h = salt * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h = (h ^ (h >> 13)) * 0x27D4EB2Fu;
  h ^= static_cast<uint32_t>(z) * 0x165667B1u;
  h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
  return h ^ (h >> 13);
}

double lattice(int x, int y, int z, uint32_t salt) {
  // Keeps the top 24 bits and maps 0..16777215 onto -1 to just under 1.
  return (lattice_hash(x, y, z, salt) >> 8) * (2.0 / 16777216.0) - 1.0;
}

// The slope is zero at 0 and 1, so neighbouring cells meet without a crease.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

double noise3(double x, double y, double z, uint32_t salt) {
  // Floor, not a bare cast, keeps negative coordinates continuous: -0.25 falls in cell -1 with
  // fraction 0.75.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y)),
      zi = static_cast<int>(std::floor(z));
  double fx = smooth(x - xi), fy = smooth(y - yi), fz = smooth(z - zi);
  double v[2];
  // Blends along x, then y, on the two z faces of the cell; the last step blends the faces.
  for (int k = 0; k < 2; ++k) {
    double a = lerp(lattice(xi, yi, zi + k, salt), lattice(xi + 1, yi, zi + k, salt), fx);
    double b = lerp(lattice(xi, yi + 1, zi + k, salt), lattice(xi + 1, yi + 1, zi + k, salt), fx);
    v[k] = lerp(a, b, fy);
  }
  return lerp(v[0], v[1], fz);
}

double noise2(double x, double y, uint32_t salt) { return noise3(x, y, 0.0, salt); }

double fractal3(double x, double y, double z, int octaves, uint32_t salt) {
  double sum = 0.0, weight = 1.0, total = 0.0;
  for (int o = 0; o < octaves; ++o) {
    // A separate salt for each octave keeps their lattices from repeating one another.
    sum += noise3(x, y, z, salt + static_cast<uint32_t>(o) * 7919u) * weight;
    total += weight;
    x *= 2.0;
    y *= 2.0;
    z *= 2.0;
    weight *= 0.5;
  }
  // Dividing by the total weight (1.75 for three octaves) keeps the range of a single octave;
  // octaves must be at least 1, or this is 0/0.
  return sum / total;
}

double fractal2(double x, double y, int octaves, uint32_t salt) { return fractal3(x, y, 0.0, octaves, salt); }
