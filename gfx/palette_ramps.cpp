// Palette builders and transforms that only write memory (ramps, gradients, tables, copies,
// blends), and the two that show their result (scale and rotate, through set_palette).
// Divisions truncate toward zero; float results are truncated and kept within the DAC's
// 0..63 so a factor outside 0..1 cannot wrap a byte.
#include "gfx/palette.h"

#include <cstring>

namespace {

constexpr int DAC_MAX = 63;

// Both limits are tested before the cast because converting a float outside int's range is
// undefined. The negated test sends NaN to 0, since every comparison with NaN is false.
inline uint8_t dac_value(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= float(DAC_MAX)) return DAC_MAX;
  return uint8_t(int(v));
}

// Neither the index nor the colour values are checked here: callers keep the index within 0..255,
// and each component is cut to its low byte.
inline void set_entry(uint8_t* palette, int index, int r, int g, int b) {
  palette[index * 3] = uint8_t(r);
  palette[index * 3 + 1] = uint8_t(g);
  palette[index * 3 + 2] = uint8_t(b);
}

// Clamps [first, last] to the palette; false when no rotation is left to do.
bool rotation_range(int& first, int& last) {
  if (first < 0) first = 0;
  if (last > PALETTE_ENTRIES - 1) last = PALETTE_ENTRIES - 1;
  // The caller's first and last are changed in place, and a range of one entry counts as nothing
  // to turn.
  return first < last;
}

}  // namespace

void copy_palette(uint8_t* destination, const uint8_t* source) {
  // memmove lets the two palettes overlap or be the same buffer.
  std::memmove(destination, source, PALETTE_BYTES);
}

void blend_palettes(uint8_t* destination, const uint8_t* from, const uint8_t* to, float t) {
  // For example, from 10 to 20 at t = 0.25 gives 12.5, stored as 12. A t outside 0..1 extrapolates
  // and is then held to 0..63.
  for (int i = 0; i < PALETTE_BYTES; i++)
    destination[i] = dac_value(t * float(int(to[i]) - int(from[i])) + float(from[i]));
}

void scale_palette(const uint8_t* palette, float f) {
  // Scaling into a copy also lets palette be current_palette, because set_palette finds the
  // changes by comparing its source with that array.
  Palette scaled;
  for (int i = 0; i < PALETTE_BYTES; i++) scaled[i] = dac_value(f * float(palette[i]));
  set_palette(scaled);
}

void palette_turn_up(uint8_t* palette, int first, int last) {
  if (!rotation_range(first, last)) return;
  // The first entry is saved because the move overwrites it: with first 2 and last 4, colours A B
  // C become B C A.
  uint8_t saved[3];
  std::memcpy(saved, palette + first * 3, 3);
  std::memmove(palette + first * 3, palette + (first + 1) * 3, size_t(last - first) * 3);
  std::memcpy(palette + last * 3, saved, 3);
}

void rotate_palette_up(uint8_t* palette, int first, int last) {
  palette_turn_up(palette, first, last);
  // Runs even when the range left nothing to turn. The palette must be a buffer other than
  // current_palette, or set_palette sees no difference and uploads nothing.
  apply_palette(palette);
}

void rotate_palette_down(uint8_t* palette, int first, int last) {
  if (rotation_range(first, last)) {
    uint8_t saved[3];
    std::memcpy(saved, palette + last * 3, 3);
    // Source and destination overlap by all but one entry, hence memmove; A B C becomes C A B.
    std::memmove(palette + (first + 1) * 3, palette + first * 3, size_t(last - first) * 3);
    std::memcpy(palette + first * 3, saved, 3);
  }
  apply_palette(palette);
}

void make_grey_ramp(uint8_t* destination) {
  // Four neighbouring entries share each grey, so 0..255 covers 0..63.
  for (int i = 0; i < PALETTE_ENTRIES; i++) set_entry(destination, i, i >> 2, i >> 2, i >> 2);
}

void make_red_white_ramp(uint8_t* destination) {
  set_entry(destination, 0, 0, 0, 0);
  for (int k = 1; k < PALETTE_ENTRIES; k++) {
    // Truncation keeps v at 0 for k = 1..4, so those entries are pure red; k = 128 gives 31 and k
    // = 255 gives 63, white.
    int v = DAC_MAX * k / 255;
    set_entry(destination, k, DAC_MAX, v, v);
  }
}

void make_blue_white_ramp(uint8_t* destination) {
  set_entry(destination, 0, 0, 0, 0);
  for (int k = 1; k < PALETTE_ENTRIES; k++) {
    int v = DAC_MAX * k / 255;
    set_entry(destination, k, v, v, DAC_MAX);
  }
}

void make_green_white_ramp(uint8_t* destination) {
  set_entry(destination, 0, 0, 0, 0);
  for (int k = 1; k < PALETTE_ENTRIES; k++) {
    int v = DAC_MAX * k / 255;
    set_entry(destination, k, v, DAC_MAX, v);
  }
}

// The HSV hue wheel at full saturation and value, 255 steps from red to just short of red.
void make_hue_ramp(uint8_t* destination) {
  set_entry(destination, 0, 0, 0, 0);
  for (int i = 0; i < 255; i++) {
    // h runs from 0 to just under 6: its whole part picks the sector, its fraction the blend
    // within it. For i = 100, h is about 2.35, so entry 101 becomes (0, 63, 22).
    float h = float(i) / 255.0f * 360.0f / 60.0f;
    int whole = int(h);
    float f = h - float(whole);
    float r = 0.0f, g = 0.0f, b = 0.0f;
    switch (whole % 6) {
      case 0:
        r = 1.0f;
        g = f;
        b = 0.0f;
        break;
      case 1:
        r = 1.0f - f;
        g = 1.0f;
        b = 0.0f;
        break;
      case 2:
        r = 0.0f;
        g = 1.0f;
        b = f;
        break;
      case 3:
        r = 0.0f;
        g = 1.0f - f;
        b = 1.0f;
        break;
      case 4:
        r = f;
        g = 0.0f;
        b = 1.0f;
        break;
      default:
        r = 1.0f;
        g = 0.0f;
        b = 1.0f - f;
        break;
    }
    set_entry(destination, i + 1, int(63.0f * r), int(63.0f * g), int(63.0f * b));
  }
}

void palette_colour(uint8_t* destination, int index, int r, int g, int b) {
  destination[index * 3] = uint8_t(r);
  destination[index * 3 + 1] = uint8_t(g);
  destination[index * 3 + 2] = uint8_t(b);
}

void palette_gradient(uint8_t* destination, int first, int count, int r0, int g0, int b0, int r1, int g1,
                      int b1) {
  // Dividing by count - 1 lands the last entry exactly on the end colour; the 1 avoids dividing by
  // zero for a single entry.
  int h = count >= 2 ? count - 1 : 1;
  for (int i = 0; i < count; i++) {
    int entry = first + i;
    // Skipped entries still advance i, so a ramp partly outside the palette keeps its slope.
    if (entry < 0 || entry >= PALETTE_ENTRIES) continue;
    // Multiplying before dividing keeps the precision: 0 to 63 over 4 entries gives 0, 21, 42, 63.
    set_entry(destination, entry, r0 + i * (r1 - r0) / h, g0 + i * (g1 - g0) / h, b0 + i * (b1 - b0) / h);
  }
}

void palette_from_table(uint8_t* destination, int first, int count, const uint8_t* table, int start,
                        int stride) {
  for (int i = 0; i < count; i++) {
    int entry = first + i;
    if (entry < 0 || entry >= PALETTE_ENTRIES) continue;
    // The 64-bit sum cannot overflow before it is clamped. Start 250 with stride 4 reads table
    // entries 250, 254, 255, 255.
    int64_t source = int64_t(start) + int64_t(stride) * i;
    if (source > PALETTE_ENTRIES - 1) source = PALETTE_ENTRIES - 1;
    if (source < 0) source = 0;
    std::memcpy(destination + entry * 3, table + source * 3, 3);
  }
}
