// The four built-in glyph sets, generated at build time from the text art in gfx/glyphs/*.txt
// (gfx/glyphs/glyphgen.cpp). Every table holds all 256 codes in ascending order.
#pragma once

#include <cstdint>

// 8x8 code page 437: 8 rows of one byte per code, bit 7 leftmost. Codes 0..127 are also the
// virtual PC's BIOS ROM shapes (bios_set_rom_font takes the first 1024 bytes).
extern const uint8_t font_small_glyphs[256 * 8];
// 8x16 code page 437: 16 rows of one byte per code.
extern const uint8_t font_medium_glyphs[256 * 16];
// 16x16 bold code page 437: 16 rows of 16 bits per code, bit 15 leftmost.
extern const uint16_t font_large_glyphs[256 * 16];
// 16x16 Latin-1 set of the credits: 16 rows of 16 bits per code, bit 15 leftmost.
extern const uint16_t font_title_glyphs[256 * 16];
