// PNG output shared by every tool that writes pictures: 24-bit colour and
// 8-bit indexed through a VGA palette. Leans on libpng.
#pragma once

#include <cstdint>

// Writes width x height pixels of rgb (3 bytes per pixel, rows top to bottom).
// Returns 0 on success, non-zero when the file cannot be written.
int png_write_rgb(const char* path, int width, int height, const uint8_t* rgb);

// Writes width x height palette indices through palette6: 256 entries of three
// 6-bit DAC values (0..63), widened to 8 bits as the DAC shows them.
// Returns 0 on success, non-zero when the file cannot be written.
int png_write_indexed(const char* path, int width, int height, const uint8_t* pixels,
                      const uint8_t* palette6);
