// Drawing primitives on the back buffer: clear, pixels, clipped lines, rectangles, outlines,
// even-odd filled polygons and circles. Everything is drawn with one palette index and clipped
// to the 320 x 200 screen; coordinates outside it are legal and draw nothing there. Nothing
// here touches video memory or the palette. Leans on back_buffer (core/present.h).
#pragma once

#include <cstdint>

// One vertex of a point list.
struct Point {
  int32_t x;
  int32_t y;
};

// The most vertices fill_polygon accepts (its crossing table has one entry per vertex).
constexpr int FILL_POLYGON_MAX_POINTS = 320;

void clear_screen(uint8_t colour);
void put_pixel(int x, int y, uint8_t colour);
uint8_t get_pixel(int x, int y);  // 0 outside the screen
// Clipped line, both end points included.
void draw_line(int x0, int y0, int x1, int y1, uint8_t colour);
// Outline through the four corners.
void draw_rect(int x0, int y0, int x1, int y1, uint8_t colour);
// Filled rectangle, both corners included, corners in any order.
void fill_rect(int x0, int y0, int x1, int y1, uint8_t colour);
// Closed outline: each point to the next and the last back to the first; nothing if count < 2.
void draw_polyline(const Point* points, int count, uint8_t colour);
// Even-odd fill, rows half-open at the bottom, spans half-open at the right; nothing if
// count < 3 or count > FILL_POLYGON_MAX_POINTS.
void fill_polygon(const Point* points, int count, uint8_t colour);
void draw_circle(int cx, int cy, int r, uint8_t colour);
void fill_circle(int cx, int cy, int r, uint8_t colour);
