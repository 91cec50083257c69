// Drawing primitives on the back buffer (see draw.h). Lines are clipped with Cohen-Sutherland
// and drawn with a single-error-term Bresenham; polygons are filled by scanline with the
// even-odd rule; circles use the integer midpoint stepping. Horizontal runs go through memset,
// single pixels are written only by put_pixel, lines, circle outlines and one-column rects.
// Products of coordinates are taken wide enough that far-off coordinates cannot overflow.
#include "gfx/draw.h"

#include "core/present.h"

#include <cstring>

namespace {

constexpr int OUT_LEFT = 1;
constexpr int OUT_RIGHT = 2;
constexpr int OUT_BOTTOM = 4;
constexpr int OUT_TOP = 8;

// Cohen-Sutherland passes never need more than a handful of moves; the cap only guards
// against a pathological ping-pong of truncated intersections.
constexpr int CLIP_MAX_PASSES = 16;

// a * b / c with truncation toward zero; 128 bits only when the product could leave 64.
inline int64_t mul_div(int64_t a, int64_t b, int64_t c) {
  constexpr int64_t SMALL = int64_t(1) << 31;
  if (a > -SMALL && a < SMALL && b > -SMALL && b < SMALL) return a * b / c;
  return int64_t(__int128(a) * b / c);
}

// y * 320 without a multiplication.
inline int row_offset(int y) { return (y << 8) + (y << 6); }

inline int outcode(int x, int y) {
  int code = 0;
  if (x < 0)
    code |= OUT_LEFT;
  else if (x >= SCREEN_WIDTH)
    code |= OUT_RIGHT;
  if (y < 0)
    code |= OUT_TOP;
  else if (y >= SCREEN_HEIGHT)
    code |= OUT_BOTTOM;
  return code;
}

// Fills row y from x0 to x1 inclusive, cut to the screen; the row must be on screen.
inline void fill_span(int y, int64_t x0, int64_t x1, uint8_t colour) {
  if (x0 < 0) x0 = 0;
  if (x1 > SCREEN_WIDTH - 1) x1 = SCREEN_WIDTH - 1;
  if (x0 > x1) return;
  std::memset(back_buffer + row_offset(y) + x0, colour, size_t(x1 - x0 + 1));
}

inline void plot_clipped(int64_t x, int64_t y, uint8_t colour) {
  if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT)
    back_buffer[row_offset(int(y)) + int(x)] = colour;
}

// Moves the end points onto the screen; false when nothing of the line is visible.
bool clip_line(int& x0, int& y0, int& x1, int& y1) {
  int c0 = outcode(x0, y0);
  int c1 = outcode(x1, y1);
  for (int pass = 0; pass < CLIP_MAX_PASSES; pass++) {
    if ((c0 | c1) == 0) return true;
    if ((c0 & c1) != 0) return false;
    int c = c0 != 0 ? c0 : c1;
    int64_t dx = int64_t(x1) - x0;
    int64_t dy = int64_t(y1) - y0;
    int64_t x, y;
    // A bit set on one end only means the line crosses that edge, so the divisor is never 0.
    if (c & OUT_BOTTOM) {
      x = x0 + mul_div(int64_t(SCREEN_HEIGHT - 1) - y0, dx, dy);
      y = SCREEN_HEIGHT - 1;
    } else if (c & OUT_TOP) {
      x = x0 + mul_div(0 - int64_t(y0), dx, dy);
      y = 0;
    } else if (c & OUT_RIGHT) {
      y = y0 + mul_div(int64_t(SCREEN_WIDTH - 1) - x0, dy, dx);
      x = SCREEN_WIDTH - 1;
    } else {
      y = y0 + mul_div(0 - int64_t(x0), dy, dx);
      x = 0;
    }
    // The intersection lies between the two end points, so it fits in 32 bits.
    if (c == c0) {
      x0 = int(x);
      y0 = int(y);
      c0 = outcode(x0, y0);
    } else {
      x1 = int(x);
      y1 = int(y);
      c1 = outcode(x1, y1);
    }
  }
  return false;
}

// Both end points are on screen, so every point between them is too.
void bresenham(int x0, int y0, int x1, int y1, uint8_t colour) {
  int dx = x1 > x0 ? x1 - x0 : x0 - x1;
  int dy = y1 > y0 ? y1 - y0 : y0 - y1;
  int sx = x0 < x1 ? 1 : -1;
  int sy = y0 < y1 ? 1 : -1;
  int err = dx - dy;
  for (;;) {
    back_buffer[row_offset(y0) + x0] = colour;
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x0 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Scanline crossings of fill_polygon, one per possible edge.
int32_t polygon_crossings[FILL_POLYGON_MAX_POINTS];

// The integer midpoint circle of radius r: each point (x, y) of one octant, x from 0 while
// x <= y, handed to visit; the callers mirror it into the other seven.
template <typename Visit>
void midpoint_circle(int r, Visit visit) {
  int64_t x = 0;
  int64_t y = r;
  int64_t d = 3 - 2 * int64_t(r);
  while (x <= y) {
    visit(x, y);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      y -= 1;
    }
    x += 1;
  }
}

}  // namespace

void clear_screen(uint8_t colour) { std::memset(back_buffer, colour, SCREEN_BYTES); }

void put_pixel(int x, int y, uint8_t colour) { plot_clipped(x, y, colour); }

uint8_t get_pixel(int x, int y) {
  if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return 0;
  return back_buffer[row_offset(y) + x];
}

void draw_line(int x0, int y0, int x1, int y1, uint8_t colour) {
  if (clip_line(x0, y0, x1, y1)) bresenham(x0, y0, x1, y1, colour);
}

void draw_rect(int x0, int y0, int x1, int y1, uint8_t colour) {
  draw_line(x0, y0, x1, y0, colour);
  draw_line(x1, y0, x1, y1, colour);
  draw_line(x1, y1, x0, y1, colour);
  draw_line(x0, y1, x0, y0, colour);
}

void fill_rect(int x0, int y0, int x1, int y1, uint8_t colour) {
  if (x0 > x1) {
    int t = x0;
    x0 = x1;
    x1 = t;
  }
  if (y0 > y1) {
    int t = y0;
    y0 = y1;
    y1 = t;
  }
  if (x0 < 0) x0 = 0;
  if (x1 > SCREEN_WIDTH - 1) x1 = SCREEN_WIDTH - 1;
  if (y0 < 0) y0 = 0;
  if (y1 > SCREEN_HEIGHT - 1) y1 = SCREEN_HEIGHT - 1;
  if (x0 > x1 || y0 > y1) return;
  if (x0 == x1) {
    for (int y = y0; y <= y1; y++) back_buffer[row_offset(y) + x0] = colour;
    return;
  }
  size_t width = size_t(x1 - x0 + 1);
  for (int y = y0; y <= y1; y++) std::memset(back_buffer + row_offset(y) + x0, colour, width);
}

void draw_polyline(const Point* points, int count, uint8_t colour) {
  if (points == nullptr || count < 2) return;
  for (int i = 0; i < count; i++) {
    const Point& a = points[i];
    const Point& b = points[i + 1 < count ? i + 1 : 0];
    draw_line(a.x, a.y, b.x, b.y, colour);
  }
}

void fill_polygon(const Point* points, int count, uint8_t colour) {
  if (points == nullptr || count < 3 || count > FILL_POLYGON_MAX_POINTS) return;
  int ymin = points[0].y;
  int ymax = points[0].y;
  for (int i = 1; i < count; i++) {
    if (points[i].y < ymin) ymin = points[i].y;
    if (points[i].y > ymax) ymax = points[i].y;
  }
  if (ymin < 0) ymin = 0;
  if (ymax > SCREEN_HEIGHT - 1) ymax = SCREEN_HEIGHT - 1;

  int32_t* xs = polygon_crossings;
  for (int y = ymin; y <= ymax; y++) {
    int n = 0;
    for (int i = 0; i < count; i++) {
      const Point& a = points[i];
      const Point& b = points[i + 1 < count ? i + 1 : 0];
      // Half-open in y: horizontal edges never cross, a vertex passed through counts once.
      if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
        int64_t x = a.x + mul_div(int64_t(y) - a.y, int64_t(b.x) - a.x, int64_t(b.y) - a.y);
        int32_t cross = int32_t(x);  // between the edge's end points
        // Insertion sort as the crossings come in; equal values keep their order.
        int j = n;
        while (j > 0 && xs[j - 1] > cross) {
          xs[j] = xs[j - 1];
          j--;
        }
        xs[j] = cross;
        n++;
      }
    }
    uint8_t* row = back_buffer + row_offset(y);
    for (int k = 0; k + 1 < n; k += 2) {
      int left = xs[k] < 0 ? 0 : xs[k];
      int right = xs[k + 1] > SCREEN_WIDTH ? SCREEN_WIDTH : xs[k + 1];
      if (right - left > 0) std::memset(row + left, colour, size_t(right - left));
    }
  }
}

void draw_circle(int cx, int cy, int r, uint8_t colour) {
  midpoint_circle(r, [&](int64_t x, int64_t y) {
    plot_clipped(cx + x, cy + y, colour);
    plot_clipped(cx - x, cy + y, colour);
    plot_clipped(cx + x, cy - y, colour);
    plot_clipped(cx - x, cy - y, colour);
    plot_clipped(cx + y, cy + x, colour);
    plot_clipped(cx - y, cy + x, colour);
    plot_clipped(cx + y, cy - x, colour);
    plot_clipped(cx - y, cy - x, colour);
  });
}

void fill_circle(int cx, int cy, int r, uint8_t colour) {
  midpoint_circle(r, [&](int64_t x, int64_t y) {
    const int64_t rows[4] = {cy - y, cy + y, cy - x, cy + x};
    const int64_t half[4] = {x, x, y, y};
    for (int k = 0; k < 4; k++)
      if (rows[k] >= 0 && rows[k] < SCREEN_HEIGHT)
        fill_span(int(rows[k]), cx - half[k], cx + half[k], colour);
  });
}
