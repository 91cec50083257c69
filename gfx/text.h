// Text conversion and layout: UTF-8 to the fonts' code page 437 (or upper-case ASCII), word
// wrapping, and shadowed text. Leans on gfx/font.h.
#pragma once

#include "gfx/font.h"

// Converts UTF-8 (source_length bytes, or up to the terminator when -1) into at most
// capacity - 1 display bytes plus the terminator. French accents become their code page 437
// codes (or plain capitals in upper-case mode), guillemets 174/175, typographic quotes and
// dashes their ASCII forms, the ellipsis three dots; anything else outside ASCII is one '?'.
// Stops early when the output reaches capacity - 3. Returns the output length.
int utf8_to_display(char* destination, const char* source, int source_length, int capacity, int upper_case);
int utf8_to_cp437(char* destination, const char* source, int capacity);
int utf8_to_upper(char* destination, const char* source, int capacity);

int text_length(const char* text);

// draw_text in the shadow colour at (x + 1, y + 1), then in the colour at (x, y).
void draw_text_shadowed(int x, int y, const char* text, uint8_t colour, uint8_t shadow_colour,
                        const TextStyle& style);

// Word wrap without hyphenation into rows of at most width characters: the start and length
// of each row go to starts and lengths; the space at a break is dropped, a word longer than
// the width is cut. Returns the number of rows (at most max_lines).
int wrap_text(const char* text, int length, int width, int* starts, int* lengths, int max_lines);
