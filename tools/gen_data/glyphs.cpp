// Drawing of the glyph sheet. Every glyph is a skeleton of strokes (lines
// and elliptic arcs) on a design grid 8 units wide and 12 high (the cap
// height), stroked with a round pen; each pixel is shaded as the surface of
// a tube under a light from the upper left, and takes the mean shade of the
// 4 x 4 samples that fall inside the stroke.
#include "tools/gen_data/glyphs.h"

#include "tools/gen_data/gen_common.h"

#include <cmath>
#include <vector>

namespace {

// One stroke: a segment (kind 'L', x0 y0 x1 y1), an arc (kind 'A', centre,
// radii, from and to angle in degrees, measured as on screen: 0 right, 90
// down), or a dot (kind 'D', x y).
struct Stroke {
  char kind;
  float a, b, c, d, e, f;
};

constexpr Stroke L(float x0, float y0, float x1, float y1) { return {'L', x0, y0, x1, y1, 0, 0}; }
constexpr Stroke A(float cx, float cy, float rx, float ry, float from, float to) {
  return {'A', cx, cy, rx, ry, from, to};
}
constexpr Stroke O(float cx, float cy, float rx, float ry) { return A(cx, cy, rx, ry, 0, 360); }
constexpr Stroke D(float x, float y) { return {'D', x, y, x, y, 0, 0}; }

struct Glyph {
  char code;
  std::vector<Stroke> strokes;
};

// The design: one entry per code 32..91, in order.
const std::vector<Glyph>& glyph_designs() {
  static const std::vector<Glyph> designs = {
      {' ', {}},
      {'!', {L(4, 0, 4, 8), D(4, 11.6f)}},
      {'"', {L(2.5f, 0, 2.5f, 3), L(5.5f, 0, 5.5f, 3)}},
      {'#', {L(3, 0, 2, 12), L(6, 0, 5, 12), L(0.5f, 4, 8, 4), L(0, 8, 7.5f, 8)}},
      {'$', {A(4, 3.3f, 3.3f, 2.3f, 90, 330), A(4, 7.9f, 3.5f, 2.3f, 270, 510), L(4, -0.8f, 4, 12.8f)}},
      {'%', {O(1.8f, 2.3f, 1.7f, 2.0f), O(6.2f, 9.7f, 1.7f, 2.0f), L(7.2f, 0.3f, 0.8f, 11.7f)}},
      {'&', {O(3.5f, 2.8f, 2.0f, 2.5f), L(2.4f, 5.0f, 7.8f, 12), A(3.6f, 8.7f, 3.2f, 3.2f, -35, 228)}},
      {'\'', {L(4, 0, 4, 3)}},
      {'(', {A(7.5f, 6, 4.2f, 7, 125, 235)}},
      {')', {A(0.5f, 6, 4.2f, 7, -55, 55)}},
      {'*', {L(4, 1.5f, 4, 8.5f), L(1, 3.2f, 7, 6.8f), L(1, 6.8f, 7, 3.2f)}},
      {'+', {L(4, 3, 4, 11), L(0, 7, 8, 7)}},
      {',', {D(4.3f, 10.6f), L(4.3f, 10.6f, 3.1f, 13.1f)}},
      {'-', {L(1, 7, 7, 7)}},
      {'.', {D(4, 11.6f)}},
      {'/', {L(7, 0, 1, 12)}},
      {'0', {O(4, 6, 3.6f, 6), L(6, 2.6f, 2, 9.4f)}},
      {'1', {L(4.6f, 0, 4.6f, 12), L(4.6f, 0, 1.6f, 2.8f), L(1.6f, 12, 7.6f, 12)}},
      {'2', {A(4, 3.6f, 3.6f, 3.6f, 170, 385), L(7.26f, 5.12f, 0.5f, 12), L(0.5f, 12, 7.8f, 12)}},
      {'3', {A(4, 3, 3.4f, 3, 200, 450), A(4, 9, 3.8f, 3, 270, 520)}},
      {'4', {L(5.6f, 0, 0, 8.5f), L(0, 8.5f, 8, 8.5f), L(5.6f, 0, 5.6f, 12)}},
      {'5', {L(7.5f, 0, 1.2f, 0), L(1.2f, 0, 0.8f, 5.6f), A(3.9f, 8.2f, 3.8f, 3.8f, 215, 510)}},
      {'6', {O(4, 8.2f, 3.7f, 3.8f), A(7.2f, 8.2f, 6.9f, 8.0f, 180, 255)}},
      {'7', {L(0, 0, 8, 0), L(8, 0, 3, 12)}},
      {'8', {O(4, 2.9f, 3.1f, 2.9f), O(4, 8.9f, 3.8f, 3.1f)}},
      {'9', {O(4, 3.8f, 3.7f, 3.8f), A(0.8f, 3.8f, 6.9f, 8.0f, 0, 75)}},
      {':', {D(4, 4.5f), D(4, 11.6f)}},
      {';', {D(4, 4.5f), D(4.3f, 10.6f), L(4.3f, 10.6f, 3.1f, 13.1f)}},
      {'<', {L(7.5f, 2, 0.5f, 7), L(0.5f, 7, 7.5f, 12)}},
      {'=', {L(0.5f, 5, 7.5f, 5), L(0.5f, 9, 7.5f, 9)}},
      {'>', {L(0.5f, 2, 7.5f, 7), L(7.5f, 7, 0.5f, 12)}},
      {'?', {A(4, 3.2f, 3.6f, 3.2f, 180, 450), L(4, 6.4f, 4, 8.2f), D(4, 11.6f)}},
      {'@',
       {O(4.3f, 6.6f, 1.7f, 2.1f), L(6.0f, 4.4f, 6.0f, 8.2f), A(6.9f, 8.2f, 0.9f, 1.2f, 0, 180),
        A(4, 6.4f, 3.9f, 5.6f, -5, 318)}},
      {'A', {L(0, 12, 4, 0), L(4, 0, 8, 12), L(1.4f, 8, 6.6f, 8)}},
      {'B',
       {L(0.5f, 0, 0.5f, 12), L(0.5f, 0, 4.5f, 0), A(4.5f, 2.9f, 2.9f, 2.9f, 270, 450),
        L(0.5f, 5.8f, 4.8f, 5.8f), A(4.8f, 8.9f, 3.1f, 3.1f, 270, 450), L(0.5f, 12, 4.8f, 12)}},
      {'C', {A(4.4f, 6, 4.0f, 6, 40, 320)}},
      {'D', {L(0.5f, 0, 0.5f, 12), L(0.5f, 0, 3, 0), L(0.5f, 12, 3, 12), A(3, 6, 4.8f, 6, 270, 450)}},
      {'E', {L(0.5f, 0, 0.5f, 12), L(0.5f, 0, 7.5f, 0), L(0.5f, 5.8f, 6, 5.8f), L(0.5f, 12, 7.5f, 12)}},
      {'F', {L(0.5f, 0, 0.5f, 12), L(0.5f, 0, 7.5f, 0), L(0.5f, 5.8f, 6, 5.8f)}},
      {'G', {A(4.2f, 6, 3.9f, 6, 20, 320), L(4.6f, 6.8f, 8.0f, 6.8f), L(8.0f, 6.8f, 7.86f, 8.05f)}},
      {'H', {L(0.5f, 0, 0.5f, 12), L(7.5f, 0, 7.5f, 12), L(0.5f, 6, 7.5f, 6)}},
      {'I', {L(4, 0, 4, 12), L(1.5f, 0, 6.5f, 0), L(1.5f, 12, 6.5f, 12)}},
      {'J', {L(6.5f, 0, 6.5f, 8.5f), A(3.5f, 8.5f, 3, 3.5f, 0, 180), L(3.5f, 0, 7.8f, 0)}},
      {'K', {L(0.5f, 0, 0.5f, 12), L(7.5f, 0, 0.5f, 7), L(3, 5, 7.8f, 12)}},
      {'L', {L(0.5f, 0, 0.5f, 12), L(0.5f, 12, 7.5f, 12)}},
      {'M', {L(0, 12, 0.5f, 0), L(0.5f, 0, 4, 8), L(4, 8, 7.5f, 0), L(7.5f, 0, 8, 12)}},
      {'N', {L(0.5f, 12, 0.5f, 0), L(0.5f, 0, 7.5f, 12), L(7.5f, 12, 7.5f, 0)}},
      {'O', {O(4, 6, 4, 6)}},
      {'P',
       {L(0.5f, 0, 0.5f, 12), L(0.5f, 0, 4.5f, 0), A(4.5f, 3.2f, 3.2f, 3.2f, 270, 450),
        L(0.5f, 6.4f, 4.5f, 6.4f)}},
      {'Q', {O(4, 6, 4, 6), L(4.8f, 8.6f, 8.2f, 12.6f)}},
      {'R',
       {L(0.5f, 0, 0.5f, 12), L(0.5f, 0, 4.5f, 0), A(4.5f, 3.2f, 3.2f, 3.2f, 270, 450),
        L(0.5f, 6.4f, 4.5f, 6.4f), L(4, 6.4f, 7.8f, 12)}},
      {'S', {A(4, 3, 3.6f, 3, 90, 330), A(4, 9, 3.9f, 3, 270, 510)}},
      {'T', {L(0, 0, 8, 0), L(4, 0, 4, 12)}},
      {'U', {L(0.5f, 0, 0.5f, 8), L(7.5f, 0, 7.5f, 8), A(4, 8, 3.5f, 4, 0, 180)}},
      {'V', {L(0, 0, 4, 12), L(4, 12, 8, 0)}},
      {'W', {L(0, 0, 1.8f, 12), L(1.8f, 12, 4, 4), L(4, 4, 6.2f, 12), L(6.2f, 12, 8, 0)}},
      {'X', {L(0.3f, 0, 7.7f, 12), L(7.7f, 0, 0.3f, 12)}},
      {'Y', {L(0, 0, 4, 6), L(8, 0, 4, 6), L(4, 6, 4, 12)}},
      {'Z', {L(0.5f, 0, 7.5f, 0), L(7.5f, 0, 0.5f, 12), L(0.5f, 12, 7.5f, 12)}},
      {'[', {L(5.5f, -0.5f, 2.5f, -0.5f), L(2.5f, -0.5f, 2.5f, 12.5f), L(2.5f, 12.5f, 5.5f, 12.5f)}},
  };
  return designs;
}

// Design grid to cell pixels: 1.75 px per unit, the cap height from row 5.5
// to 26.5, x = 4 on the cell's middle.
constexpr double UNIT = 1.75;
constexpr double ORIGIN_X = 16.0 - 4.0 * UNIT;
constexpr double ORIGIN_Y = 5.5;
constexpr double PEN = 2.55;  // pen radius in pixels

struct Nearest {
  double distance;  // to the skeleton, pixels
  double nx, ny;    // unit vector from the skeleton to the point
};

void consider(Nearest& best, double px, double py, double qx, double qy) {
  double dx = px - qx, dy = py - qy;
  double d = std::sqrt(dx * dx + dy * dy);
  if (d < best.distance) {
    best.distance = d;
    best.nx = d > 1e-9 ? dx / d : 0.0;
    best.ny = d > 1e-9 ? dy / d : 0.0;
  }
}

// A glyph's skeleton as straight pieces in cell pixels: arcs become chords
// of 3 degrees (closer to the curve than a pixel's sixteenth).
struct Piece {
  double ax, ay, bx, by;
};

std::vector<Piece> glyph_pieces(const Glyph& g) {
  std::vector<Piece> pieces;
  for (const Stroke& s : g.strokes) {
    if (s.kind != 'A') {
      pieces.push_back(
          {ORIGIN_X + s.a * UNIT, ORIGIN_Y + s.b * UNIT, ORIGIN_X + s.c * UNIT, ORIGIN_Y + s.d * UNIT});
      continue;
    }
    double span = s.f - s.e;
    int steps = static_cast<int>(std::ceil(std::fabs(span) / 3.0));
    auto point = [&](int k, double& x, double& y) {
      double a = (s.e + span * k / steps) * GEN_PI / 180.0;
      x = ORIGIN_X + (s.a + s.c * std::cos(a)) * UNIT;
      y = ORIGIN_Y + (s.b + s.d * std::sin(a)) * UNIT;
    };
    for (int k = 0; k < steps; ++k) {
      Piece p;
      point(k, p.ax, p.ay);
      point(k + 1, p.bx, p.by);
      pieces.push_back(p);
    }
  }
  return pieces;
}

// Nearest skeleton point to the pixel-space point (px, py).
Nearest nearest_point(const std::vector<Piece>& pieces, double px, double py) {
  Nearest best{1e9, 0, 0};
  for (const Piece& p : pieces) {
    double vx = p.bx - p.ax, vy = p.by - p.ay, len2 = vx * vx + vy * vy;
    double t = len2 > 0.0 ? gen_clamp01(((px - p.ax) * vx + (py - p.ay) * vy) / len2) : 0.0;
    consider(best, px, py, p.ax + vx * t, p.ay + vy * t);
  }
  return best;
}

// Shade of a tube surface at a fraction q (0 centre, 1 rim) of the pen
// radius, facing (nx, ny) across the stroke: diffuse and a small highlight
// from the upper left, a little ambient.
double tube_shade(double q, double nx, double ny) {
  const double lx = -0.48, ly = -0.56, lz = 0.67;
  double zx = nx * q, zy = ny * q, zz = std::sqrt(std::max(0.0, 1.0 - q * q));
  double diffuse = std::max(0.0, zx * lx + zy * ly + zz * lz);
  double highlight = std::pow(std::max(0.0, 2.0 * diffuse * zz - lz), 10.0);
  return gen_clamp01(0.10 + 0.72 * diffuse + 0.35 * highlight);
}

void draw_glyph(Canvas& sheet, const Glyph& g, int cell_x, int cell_y) {
  const std::vector<Piece> pieces = glyph_pieces(g);
  for (int y = 0; y < GLYPH_CELL; ++y)
    for (int x = 0; x < GLYPH_CELL; ++x) {
      double sum = 0.0;
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          double px = x + (sx + 0.5) / 4.0, py = y + (sy + 0.5) / 4.0;
          Nearest n = nearest_point(pieces, px, py);
          if (n.distance > PEN) continue;
          sum += tube_shade(n.distance / PEN, n.nx, n.ny);
          ++inside;
        }
      if (inside < 8) continue;  // less than half covered: background
      // A little gamma spreads the mid-tones, so the rounding of the
      // strokes reads even on a short ramp.
      double shade = std::pow(sum / inside, 1.4);
      int v = GLYPH_DARKEST + static_cast<int>(std::lround(shade * (GLYPH_BRIGHTEST - GLYPH_DARKEST)));
      canvas_set(sheet, cell_x + x, cell_y + y, static_cast<uint8_t>(v));
    }
}

}  // namespace

void glyphs_render(Canvas& sheet) {
  sheet = canvas_make(GLYPH_SHEET_WIDTH, GLYPH_SHEET_HEIGHT, GLYPH_TRANSPARENT);
  const std::vector<Glyph>& designs = glyph_designs();
  for (size_t i = 0; i < designs.size(); ++i) {
    int cell_x = static_cast<int>(i % GLYPH_COLUMNS) * GLYPH_CELL;
    int cell_y = static_cast<int>(i / GLYPH_COLUMNS) * GLYPH_CELL;
    draw_glyph(sheet, designs[i], cell_x, cell_y);
  }
}
