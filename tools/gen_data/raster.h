// Painting helpers shared by the picture generators: an 8-bit indexed
// canvas, smooth value noise, and ordered dithering of a shade onto a ramp
// of palette entries (so a 16-colour ramp still shades smoothly).
#pragma once

#include <cstdint>
#include <vector>

struct Canvas {
  int width;
  int height;
  std::vector<uint8_t> pixels;  // row-major, one palette index per pixel
};

Canvas canvas_make(int width, int height, uint8_t fill);
void canvas_set(Canvas& c, int x, int y, uint8_t colour);
uint8_t canvas_get(const Canvas& c, int x, int y);

// A run of palette entries from dark (first) to light.
struct Ramp {
  int first;
  int count;
};

// Shade 0..1 to an entry of the ramp, dithered by the pixel's position
// through a 4 x 4 Bayer matrix.
uint8_t ramp_pick(Ramp r, double shade, int x, int y);

// Smooth value noise in about -1..1, from an integer lattice hashed with salt.
double noise2(double x, double y, uint32_t salt);
double noise3(double x, double y, double z, uint32_t salt);
// Sum of octaves, each twice the frequency and half the weight.
double fractal2(double x, double y, int octaves, uint32_t salt);
double fractal3(double x, double y, double z, int octaves, uint32_t salt);
