// Drawing primitives on the back buffer: line clipping and rasterising, rectangles, even-odd
// polygons, circles, and that nothing is ever written outside the screen or wrapped to
// another row. The buffer starts filled with a background colour so that colour 0 draws show.
#include "core/present.h"
#include "gfx/draw.h"
#include "tests/gfx/gfx_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t BG = 7;
constexpr uint8_t INK = 200;

class Draw : public GfxTest {
 protected:
  Draw() : GfxTest({.background = BG}) {}

  // Inked columns of row y as [first, last], or {-1, -1} when none.
  static std::pair<int, int> row_extent(int y) {
    int first = -1, last = -1;
    for (int x = 0; x < SCREEN_WIDTH; x++)
      if (at(x, y) == INK) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
  static int row_count(int y) {
    int n = 0;
    for (int x = 0; x < SCREEN_WIDTH; x++) n += at(x, y) == INK;
    return n;
  }
};

TEST_F(Draw, LineAcrossRow100IsExactlyThatRow) {
  draw_line(-50, 100, 400, 100, INK);
  EXPECT_EQ(row_count(100), 320);
  EXPECT_EQ(count(INK), 320);
}

TEST_F(Draw, LinesThatMissTheScreenDrawNothing) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {
      {-20, 10, -1, 150},          // left
      {320, 0, 5000, 199},         // right
      {0, -1, 319, -100},          // above
      {10, 200, 300, 900},         // below
      {-10, 5, 5, -10},            // cuts past the top-left corner, never inside
      {330, 190, 310, 215},        // past the bottom-right corner
      {INT_MIN, -1, INT_MAX, -1},  // the longest possible horizontal, one row above
  };
  for (const Case& c : cases) {
    draw_line(c.x0, c.y0, c.x1, c.y1, INK);
    EXPECT_EQ(count(INK), 0) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

// From inside to far outside: the end point is the edge pixel that the truncating clip
// computes, (436, 199) then (319, 157), whichever end starts outside.
TEST_F(Draw, LineToFarOutsideEndsAtTheTruncatedEdgePoint) {
  for (int reversed = 0; reversed < 2; reversed++) {
    std::memset(back_buffer, BG, SCREEN_BYTES);
    if (reversed)
      draw_line(1000, 401, 160, 100, INK);
    else
      draw_line(160, 100, 1000, 401, INK);
    EXPECT_EQ(at(160, 100), INK);
    EXPECT_EQ(at(319, 157), INK);
    EXPECT_EQ(at(319, 158), BG);
    EXPECT_EQ(at(319, 156), BG);
    EXPECT_EQ(count(INK), 160);  // one pixel per column 160..319
    for (int x = 160; x < 320; x++) {
      int n = 0;
      for (int y = 0; y < SCREEN_HEIGHT; y++) n += at(x, y) == INK;
      EXPECT_EQ(n, 1) << "column " << x;
    }
  }
}

TEST_F(Draw, ExtremeCoordinatesClipWithoutOverflow) {
  draw_line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INK);
  EXPECT_EQ(count(INK), 200);
  for (int k = 0; k < 200; k++) EXPECT_EQ(at(k, k), INK) << k;
}

TEST_F(Draw, OnePixelLines) {
  draw_line(17, 23, 17, 23, INK);
  EXPECT_EQ(at(17, 23), INK);
  EXPECT_EQ(count(INK), 1);
  draw_line(319, 199, 319, 199, INK);
  EXPECT_EQ(at(319, 199), INK);
  draw_line(320, 5, 320, 5, INK);
  draw_line(-1, -1, -1, -1, INK);
  EXPECT_EQ(count(INK), 2);
}

TEST_F(Draw, LineIncludesBothEndPointsAndIsEightConnected) {
  draw_line(10, 10, 13, 20, INK);  // steep
  EXPECT_EQ(at(10, 10), INK);
  EXPECT_EQ(at(13, 20), INK);
  EXPECT_EQ(count(INK), 11);  // one per row
  for (int y = 10; y <= 20; y++) EXPECT_EQ(row_count(y), 1) << y;
}

TEST_F(Draw, RectOutline) {
  draw_rect(5, 5, 9, 8, INK);
  EXPECT_EQ(count(INK), 2 * 5 + 2 * 2);
  EXPECT_EQ(at(7, 6), BG);
  EXPECT_EQ(at(5, 8), INK);
  EXPECT_EQ(at(9, 5), INK);
}

TEST_F(Draw, FillRectCornersInAnyOrder) {
  const int corners[4][4] = {{5, 5, 10, 10}, {10, 10, 5, 5}, {10, 5, 5, 10}, {5, 10, 10, 5}};
  for (const auto& c : corners) {
    std::memset(back_buffer, BG, SCREEN_BYTES);
    fill_rect(c[0], c[1], c[2], c[3], INK);
    EXPECT_EQ(count(INK), 36);
    for (int y = 5; y <= 10; y++) EXPECT_EQ(row_extent(y), std::make_pair(5, 10)) << y;
  }
}

TEST_F(Draw, FillRectClipping) {
  fill_rect(-10, -10, -1, 50, INK);
  EXPECT_EQ(count(INK), 0);
  fill_rect(320, 0, 400, 199, INK);
  fill_rect(0, 200, 319, 300, INK);
  EXPECT_EQ(count(INK), 0);
  fill_rect(300, 190, 1000, 1000, INK);  // bottom-right corner only
  EXPECT_EQ(count(INK), 20 * 10);
  fill_rect(-5, 3, 0, 8, INK);  // one column at x = 0
  EXPECT_EQ(count(INK), 200 + 6);
  fill_rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INK);
  EXPECT_EQ(count(INK), SCREEN_BYTES);
}

TEST_F(Draw, PolygonTriangleRowsAreHalfOpen) {
  const Point tri[] = {{0, 0}, {10, 0}, {0, 10}};
  fill_polygon(tri, 3, INK);
  EXPECT_EQ(row_extent(0), std::make_pair(0, 9));  // the right crossing at 10 is not filled
  EXPECT_EQ(row_extent(9), std::make_pair(0, 0));
  EXPECT_EQ(row_count(10), 0);  // the bottom vertex's row
  EXPECT_EQ(count(INK), 10 + 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1);
}

// Each crossing is measured from the edge's first vertex in the point order, with truncating
// division: the same triangle wound the other way rounds its slanted edge differently.
TEST_F(Draw, PolygonCrossingsRoundFromEachEdgesFirstVertex) {
  struct Case {
    Point points[3];
    int widths[10];  // filled pixels of rows 0..9, all from x = 0
  } cases[] = {
      // Edge (0,0)->(3,10): x = 3y / 10.
      {{{0, 0}, {3, 10}, {0, 10}}, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2}},
      // Edge (3,10)->(0,0): x = 3 + (y - 10) * -3 / -10, e.g. row 5: 3 + 15 / -10 = 2.
      {{{0, 0}, {0, 10}, {3, 10}}, {0, 1, 1, 1, 2, 2, 2, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    std::memset(back_buffer, BG, SCREEN_BYTES);
    fill_polygon(c.points, 3, INK);
    for (int y = 0; y < 10; y++) {
      EXPECT_EQ(row_count(y), c.widths[y]) << "row " << y << ", second vertex " << c.points[1].x;
      if (c.widths[y] > 0) {
        EXPECT_EQ(row_extent(y).first, 0) << y;
      }
    }
    EXPECT_EQ(row_count(10), 0);
  }
}

TEST_F(Draw, PolygonVertexPassedThroughCountsOnce) {
  // Row 50 passes through the left and right vertices of the diamond.
  const Point diamond[] = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
  fill_polygon(diamond, 4, INK);
  EXPECT_EQ(row_extent(50), std::make_pair(0, 99));
  EXPECT_EQ(row_count(50), 100);
  EXPECT_EQ(row_count(0), 0);  // the top vertex alone: two equal crossings, no span
  EXPECT_EQ(row_count(100), 0);
}

TEST_F(Draw, PolygonEvenOddLeavesTheStarsCentreEmpty) {
  const Point star[] = {{160, 20}, {207, 165}, {84, 75}, {236, 75}, {113, 165}};
  fill_polygon(star, 5, INK);
  EXPECT_EQ(at(160, 110), BG);   // inside the inner pentagon: covered twice
  EXPECT_EQ(at(160, 40), INK);   // the top point
  EXPECT_EQ(at(100, 78), INK);   // the left point
  EXPECT_EQ(at(200, 150), INK);  // the bottom-right point
  EXPECT_EQ(at(160, 160), BG);   // between the two bottom points
}

TEST_F(Draw, PolygonVertexFarRightFillsToTheLastColumn) {
  const Point wedge[] = {{0, 0}, {100000, 50}, {0, 100}};
  fill_polygon(wedge, 3, INK);
  EXPECT_EQ(row_count(0), 0);
  for (int y = 1; y < 100; y++) EXPECT_EQ(row_extent(y), std::make_pair(0, 319)) << y;
  EXPECT_EQ(row_count(100), 0);
}

TEST_F(Draw, PolygonOffScreenAndDegenerate) {
  const Point above[] = {{10, -50}, {100, -40}, {50, -1}};
  fill_polygon(above, 3, INK);
  const Point line[] = {{10, 10}, {100, 100}};
  fill_polygon(line, 2, INK);
  EXPECT_EQ(count(INK), 0);
  // A huge triangle covering the screen, through coordinates that overflow 32-bit products.
  const Point huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  fill_polygon(huge, 3, INK);
  EXPECT_EQ(count(INK), SCREEN_BYTES);
}

TEST_F(Draw, PolygonWithTooManyVerticesDrawsNothing) {
  std::vector<Point> points;
  for (int i = 0; i <= FILL_POLYGON_MAX_POINTS; i++) points.push_back({i % 2 ? 300 : 10, i / 2});
  fill_polygon(points.data(), int(points.size()), INK);
  EXPECT_EQ(count(INK), 0);
}

TEST_F(Draw, PolylineIsClosed) {
  const Point pts[] = {{10, 10}, {20, 10}, {20, 20}};
  draw_polyline(pts, 3, INK);
  EXPECT_EQ(at(15, 15), INK);  // on the closing diagonal
  draw_polyline(pts, 1, 9);
  EXPECT_EQ(count(9), 0);
}

TEST_F(Draw, CirclesOfRadiusZeroAreTheCentre) {
  draw_circle(50, 60, 0, INK);
  EXPECT_EQ(count(INK), 1);
  EXPECT_EQ(at(50, 60), INK);
  fill_circle(70, 80, 0, INK);
  EXPECT_EQ(count(INK), 2);
  EXPECT_EQ(at(70, 80), INK);
  draw_circle(10, 10, -3, INK);
  fill_circle(10, 10, -3, INK);
  EXPECT_EQ(count(INK), 2);
}

TEST_F(Draw, CircleOutlineIsSymmetricAndTouchesItsRadius) {
  draw_circle(100, 100, 20, INK);
  EXPECT_EQ(at(120, 100), INK);
  EXPECT_EQ(at(80, 100), INK);
  EXPECT_EQ(at(100, 80), INK);
  EXPECT_EQ(at(100, 120), INK);
  EXPECT_EQ(at(100, 100), BG);
  for (int y = 0; y < SCREEN_HEIGHT; y++)
    for (int x = 0; x < SCREEN_WIDTH; x++)
      if (at(x, y) == INK) {
        EXPECT_EQ(at(200 - x, y), INK);
        EXPECT_EQ(at(y, x), INK);  // mirrored across the diagonal through the centre
      }
}

TEST_F(Draw, CirclesAtTheEdgeDoNotWrap) {
  draw_circle(0, 0, 10, INK);
  fill_circle(318, 198, 6, INK);
  for (int y = 0; y < SCREEN_HEIGHT; y++)
    for (int x = 0; x < SCREEN_WIDTH; x++)
      if (at(x, y) == INK) {
        bool near_top_left = x <= 10 && y <= 10;
        bool near_bottom_right = x >= 312 && y >= 192;
        EXPECT_TRUE(near_top_left || near_bottom_right) << x << "," << y;
      }
  EXPECT_EQ(at(10, 0), INK);
  EXPECT_EQ(at(0, 10), INK);
  EXPECT_EQ(row_extent(198), std::make_pair(312, 319));
}

TEST_F(Draw, FilledDiscCoversItsOutline) {
  fill_circle(160, 100, 30, INK);
  for (int y = 0; y < SCREEN_HEIGHT; y++)
    for (int x = 0; x < SCREEN_WIDTH; x++) {
      int dx = x - 160, dy = y - 100;
      if (dx * dx + dy * dy <= 27 * 27) {
        EXPECT_EQ(at(x, y), INK) << x << "," << y;
      }
      if (dx * dx + dy * dy > 31 * 31) {
        EXPECT_EQ(at(x, y), BG) << x << "," << y;
      }
    }
  EXPECT_EQ(row_extent(100), std::make_pair(130, 190));
}

TEST_F(Draw, PixelsOutsideTheScreen) {
  put_pixel(-1, 0, INK);
  put_pixel(320, 0, INK);
  put_pixel(0, 200, INK);
  put_pixel(0, -1, INK);
  EXPECT_EQ(count(INK), 0);
  put_pixel(319, 199, INK);
  EXPECT_EQ(get_pixel(319, 199), INK);
  EXPECT_EQ(get_pixel(-1, 0), 0);  // whatever colour 0 stands for
  EXPECT_EQ(get_pixel(0, 200), 0);
  EXPECT_EQ(get_pixel(5, 5), BG);
}

TEST_F(Draw, ClearScreenFillsEveryByte) {
  clear_screen(INK);
  EXPECT_EQ(count(INK), SCREEN_BYTES);
}

}  // namespace
