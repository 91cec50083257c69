// UTF-8 conversion for the code page 437 fonts, word wrapping and shadowed text. The scenes'
// French texts use a handful of accented letters, guillemets, typographic quotes and the
// ellipsis; everything else outside ASCII becomes '?'.
#include "gfx/text.h"

#include <cstring>

namespace {

struct AccentEntry {
  uint8_t second;   // second byte after 0xC3
  uint8_t display;  // code page 437 code
  char upper;       // plain capital in upper-case mode
};

// Lower-case letters, Ç and É carry their code page 437 codes; the other capitals the code
// page 850 positions of those letters.
const AccentEntry ACCENTS[] = {
    {0xA0, 133, 'A'}, {0xA2, 131, 'A'}, {0xA4, 132, 'A'}, {0xA7, 135, 'C'}, {0xA8, 138, 'E'},
    {0xA9, 130, 'E'}, {0xAA, 136, 'E'}, {0xAB, 137, 'E'}, {0xAE, 140, 'I'}, {0xAF, 139, 'I'},
    {0xB4, 147, 'O'}, {0xB6, 148, 'O'}, {0xB9, 151, 'U'}, {0xBB, 150, 'U'}, {0xBC, 129, 'U'},
    {0x80, 183, 'A'}, {0x82, 182, 'A'}, {0x87, 128, 'C'}, {0x88, 212, 'E'}, {0x89, 144, 'E'},
    {0x8A, 210, 'E'}, {0x8E, 215, 'I'}, {0x94, 226, 'O'}, {0x99, 235, 'U'}, {0x9B, 234, 'U'},
};

bool is_continuation(uint8_t c) { return (c & 0xC0) == 0x80; }

}  // namespace

int utf8_to_display(char* destination, const char* source, int source_length, int capacity, int upper_case) {
  if (capacity <= 0) return 0;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
  // The bytes of the source that may be read: the given length, or up to the terminator.
  auto at = [&](int i) -> uint8_t {
    if (source_length >= 0 && i >= source_length) return 0;
    return s[i];
  };
  int out = 0;
  int i = 0;
  while (out < capacity - 3) {
    uint8_t c = at(i);
    if (c == 0) break;
    i++;
    if (c < 0x80) {
      if (upper_case && c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
      destination[out++] = char(c);
      continue;
    }
    uint8_t b = at(i);
    if (c == 0xC3 && b != 0) {
      i++;
      char result = '?';
      for (const AccentEntry& e : ACCENTS)
        if (e.second == b) result = upper_case ? e.upper : char(e.display);
      destination[out++] = result;
      continue;
    }
    if (c == 0xC5 && b == 0x93) {
      i++;
      destination[out++] = upper_case ? 'O' : 'o';
      destination[out++] = upper_case ? 'E' : 'e';
      continue;
    }
    if (c == 0xC2 && b != 0) {
      i++;
      if (b == 0xAB)
        destination[out++] = upper_case ? '"' : char(174);
      else if (b == 0xBB)
        destination[out++] = upper_case ? '"' : char(175);
      else
        destination[out++] = ' ';
      continue;
    }
    if (c == 0xE2 && b == 0x80 && at(i + 1) != 0) {
      uint8_t d = at(i + 1);
      i += 2;
      if (d == 0x98 || d == 0x99) {
        destination[out++] = '\'';
      } else if (d == 0xA6) {
        destination[out++] = '.';
        destination[out++] = '.';
        destination[out++] = '.';
      } else {
        destination[out++] = '-';
      }
      continue;
    }
    // Another lead byte, a stray continuation byte or a sequence cut short: one '?' for it
    // and its continuation bytes.
    while (is_continuation(at(i))) i++;
    destination[out++] = '?';
  }
  destination[out] = 0;
  return out;
}

int utf8_to_cp437(char* destination, const char* source, int capacity) {
  return utf8_to_display(destination, source, -1, capacity, 0);
}

int utf8_to_upper(char* destination, const char* source, int capacity) {
  return utf8_to_display(destination, source, -1, capacity, 1);
}

int text_length(const char* text) { return int(std::strlen(text)); }

void draw_text_shadowed(int x, int y, const char* text, uint8_t colour, uint8_t shadow_colour,
                        const TextStyle& style) {
  draw_text(x + 1, y + 1, text, shadow_colour, style);
  draw_text(x, y, text, colour, style);
}

int wrap_text(const char* text, int length, int width, int* starts, int* lengths, int max_lines) {
  if (width < 1) width = 1;  // a zero width would never move on
  int pos = 0;
  int lines = 0;
  while (pos < length && lines < max_lines) {
    int last_space = -1;
    int j = pos;
    while (j < length && j - pos < width) {
      if (text[j] == ' ') last_space = j;
      j++;
    }
    int line_end, next;
    if (j == length || text[j] == ' ') {
      line_end = j;
      next = j + 1;
    } else if (last_space > pos) {
      line_end = last_space;
      next = last_space + 1;
    } else {
      line_end = j;
      next = j;
    }
    starts[lines] = pos;
    lengths[lines] = line_end - pos;
    lines++;
    pos = next;
  }
  return lines;
}
