// Painting of the sprite sheet. Each cell is drawn procedurally, pixel by
// pixel: shapes from distances and small sphere normals lit from the upper
// left, shades dithered onto short ramps of the sheet's palette range.
#include "tools/gen_data/sprites.h"

#include <cmath>

namespace {

// The sheet's palette: ramps from dark to light within 160..239.
constexpr Ramp METAL{160, 16};  // probe body and dish, the moon
constexpr Ramp GOLD{176, 12};   // thermal foil, the record, planet rings
constexpr Ramp WATER{188, 8};   // rain drops and splashes, oceans
constexpr Ramp ICE{196, 8};     // comet heads
constexpr Ramp GREEN{204, 8};   // land
constexpr Ramp WARM{212, 12};   // the ringed planet's bands
constexpr Ramp CLOUD{224, 8};   // clouds, bright highlights
constexpr Ramp RED{232, 4};     // the probe's beacon
constexpr Ramp DEEP{236, 4};    // deep ocean, night side, atmosphere

void build_palette(GenPalette& p) {
  gen_palette_clear(p);
  gen_palette_ramp(p, METAL.first, METAL.count, 3, 4, 7, 60, 61, 63);
  gen_palette_ramp(p, GOLD.first, GOLD.count, 12, 6, 1, 63, 58, 32);
  gen_palette_ramp(p, WATER.first, WATER.count, 6, 14, 26, 46, 58, 63);
  gen_palette_ramp(p, ICE.first, ICE.count, 8, 20, 32, 60, 63, 63);
  gen_palette_ramp(p, GREEN.first, GREEN.count, 4, 12, 4, 34, 50, 18);
  gen_palette_ramp(p, WARM.first, WARM.count, 16, 7, 2, 63, 52, 34);
  gen_palette_ramp(p, CLOUD.first, CLOUD.count, 22, 26, 34, 63, 63, 63);
  gen_palette_ramp(p, RED.first, RED.count, 24, 3, 2, 63, 34, 22);
  gen_palette_ramp(p, DEEP.first, DEEP.count, 2, 5, 16, 10, 24, 48);
}

// Lambert light from the upper left, towards the viewer.
constexpr double LX = -0.55, LY = -0.55, LZ = 0.63;

// Shade of a sphere point at (dx, dy) from its centre, radius r; < 0 outside.
double sphere_shade(double dx, double dy, double r, double* nx = nullptr, double* ny = nullptr,
                    double* nz = nullptr) {
  double d2 = (dx * dx + dy * dy) / (r * r);
  if (d2 > 1.0) return -1.0;
  double z = std::sqrt(1.0 - d2);
  if (nx) {
    *nx = dx / r;
    *ny = dy / r;
    *nz = z;
  }
  double lambert = std::max(0.0, (dx / r) * LX + (dy / r) * LY + z * LZ);
  return 0.10 + 0.90 * lambert;
}

// Distance from p to the segment a-b.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  double vx = bx - ax, vy = by - ay;
  double t = ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy);
  t = gen_clamp01(t);
  double dx = px - (ax + vx * t), dy = py - (ay + vy * t);
  return std::sqrt(dx * dx + dy * dy);
}

// A cell being painted: pixel coordinates are relative to its corner.
struct Cell {
  Canvas* sheet;
  int x0, y0, w, h;
  void put(int x, int y, uint8_t c) const {
    if (x >= 0 && y >= 0 && x < w && y < h) canvas_set(*sheet, x0 + x, y0 + y, c);
  }
  void shade(int x, int y, Ramp r, double s) const { put(x, y, ramp_pick(r, s, x0 + x, y0 + y)); }
};

// A thin boom or strut from a to b, lit along its length.
void draw_rod(const Cell& c, double ax, double ay, double bx, double by, double radius, Ramp r,
              double bright) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double d = segment_distance(x + 0.5, y + 0.5, ax, ay, bx, by);
      if (d <= radius) c.shade(x, y, r, bright * (1.0 - 0.35 * d / radius));
    }
}

// A lit ellipse (a dish seen at an angle, a cylinder end, a box corner).
void draw_blob(const Cell& c, double cx, double cy, double rx, double ry, Ramp r, double lo, double hi) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double s = sphere_shade((x + 0.5 - cx) * ry / rx, y + 0.5 - cy, ry);
      if (s >= 0.0) c.shade(x, y, r, lo + (hi - lo) * s);
    }
}

// A parabolic dish seen from the front and a little from below: a bright
// rim, a concave inside lit from the upper left (so darker there), the
// feed struts and the gold feed horn in the middle.
void draw_dish(const Cell& c, double cx, double cy, double rx, double ry, double glint_angle) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      double d = std::sqrt(dx * dx + dy * dy);
      if (d > 1.0) continue;
      double s;
      if (d > 0.82) {
        // The rim catches the light on its upper-left edge.
        s = 0.62 + 0.36 * std::max(0.0, -(dx * 0.7 + dy * 0.7) / d);
      } else {
        // Concave: the inside faces away from the light on that side.
        s = 0.55 + 0.30 * (dx * 0.6 + dy * 0.6) + 0.10 * (1.0 - d);
      }
      double ga = std::atan2(dy, dx);
      if (d > 0.7 && std::fabs(std::remainder(ga - glint_angle, 2 * GEN_PI)) < 0.35) s = 1.0;
      c.shade(x, y, METAL, s);
    }
  // Three struts meeting in front of the dish, then the feed horn.
  for (int k = 0; k < 3; ++k) {
    double a = -GEN_PI / 2 + k * 2 * GEN_PI / 3;
    draw_rod(c, cx + std::cos(a) * rx * 0.8, cy + std::sin(a) * ry * 0.8, cx, cy - 0.5, 0.45, METAL, 0.35);
  }
  draw_blob(c, cx, cy - 0.5, 1.6, 1.6, GOLD, 0.35, 1.0);
}

// The probe, three-quarter view, 32 x 32: dish above, the ten-sided bus in
// gold foil below it, booms to the generators (left), the instruments
// (right) and the long magnetometer boom; frame 2 lights the beacon and
// moves the glint around the rim.
void draw_probe(const Cell& c, bool second) {
  draw_rod(c, 31.5, 6.0, 17.0, 19.0, 0.5, METAL, 0.45);  // magnetometer
  draw_rod(c, 11.5, 21.0, 3.0, 29.5, 0.7, METAL, 0.55);  // generator boom
  for (int k = 0; k < 3; ++k)                            // the three generators
    draw_blob(c, 8.6 - 2.4 * k, 23.8 + 2.4 * k, 2.0, 1.6, METAL, 0.08, 0.62);
  draw_rod(c, 18.0, 21.0, 26.5, 25.5, 0.7, METAL, 0.55);  // science boom
  draw_blob(c, 27.0, 26.0, 2.6, 2.2, GOLD, 0.3, 0.9);     // scan platform
  draw_blob(c, 28.0, 23.8, 1.2, 1.2, METAL, 0.4, 1.0);    // camera head
  for (int y = 17; y <= 23; ++y)                          // bus, lit from the left
    for (int x = 10; x <= 18; ++x) {
      double s = 0.95 - 0.07 * (x - 10) - 0.04 * (y - 17);
      if ((x + y) % 5 == 0) s -= 0.12;  // crinkles of the foil
      c.shade(x, y, GOLD, s);
    }
  draw_dish(c, 14.5, 10.5, 11.0, 9.0, second ? -2.2 : -0.6);
  if (second) {
    c.shade(14, 22, RED, 1.0);
    c.shade(15, 22, RED, 0.7);
    c.shade(14, 23, RED, 0.5);
  } else {
    c.shade(14, 22, RED, 0.15);
  }
}

// The far probe, 16 x 32, seen edge on with the dish up: the variant has the
// dish turned a little towards the viewer and its beacon lit.
void draw_far_probe(const Cell& c, bool turned) {
  draw_rod(c, 8.5, 13.0, 8.5, 31.5, 0.45, METAL, 0.45);  // magnetometer, straight down
  draw_rod(c, 7.0, 13.5, 2.5, 26.0, 0.6, METAL, 0.55);   // generator boom
  for (int k = 0; k < 3; ++k) draw_blob(c, 5.4 - 0.9 * k, 18.0 + 2.6 * k, 1.5, 1.3, METAL, 0.08, 0.62);
  draw_rod(c, 9.0, 13.5, 13.0, 21.5, 0.6, METAL, 0.55);  // science boom
  draw_blob(c, 13.0, 22.5, 2.0, 1.6, GOLD, 0.3, 0.9);
  for (int y = 10; y <= 14; ++y)
    for (int x = 5; x <= 11; ++x) c.shade(x, y, GOLD, 0.95 - 0.08 * (x - 5) - 0.05 * (y - 10));
  if (turned) {
    draw_dish(c, 8.0, 6.0, 7.2, 4.8, -2.4);
  } else {
    // Edge on: a shallow lit bowl with its feed horn on a mast.
    draw_rod(c, 8.0, 2.0, 8.0, 6.0, 0.5, METAL, 0.5);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        double dx = (x + 0.5 - 8.0) / 7.4, dy = (y + 0.5 - 7.0) / 2.6;
        double d = dx * dx + dy * dy;
        if (d <= 1.0 && y + 0.5 >= 5.6 - 1.2 * (1.0 - dx * dx))
          c.shade(x, y, METAL, 0.95 - 0.45 * (dx + 1.0) / 2.0 - 0.2 * (y + 0.5 - 5.0) / 4.0);
      }
    draw_blob(c, 8.0, 2.0, 1.2, 1.1, GOLD, 0.4, 1.0);
  }
  c.shade(8, 13, RED, turned ? 1.0 : 0.15);
  if (turned) {
    c.shade(7, 13, RED, 0.6);
    c.shade(9, 13, RED, 0.6);
  }
}

// A rain drop, frame n of 4: round at first, stretched with a tail as it
// falls faster.
void draw_drop(const Cell& c, int n) {
  const double head_y[4] = {4.5, 5.0, 5.4, 6.0};
  const double head_r[4] = {1.7, 1.7, 1.6, 1.3};
  const double tail_top[4] = {4.5, 2.5, 1.0, 0.0};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double dx = px - 4.0, dy = py - head_y[n];
      double r = head_r[n];
      double s = sphere_shade(dx, dy * (n >= 2 ? 0.8 : 1.0), r);
      if (s >= 0.0) {
        c.shade(x, y, WATER, 0.35 + 0.65 * s);
        continue;
      }
      // Tail above the head, thinning upwards.
      if (py < head_y[n] && py >= tail_top[n]) {
        double u = (head_y[n] - py) / std::max(0.5, head_y[n] - tail_top[n]);
        double half = r * (1.0 - u) * 0.9;
        if (std::fabs(dx) <= std::max(0.5, half)) c.shade(x, y, WATER, 0.75 - 0.55 * u);
      }
    }
  c.shade(3, static_cast<int>(head_y[n] - 1.0), CLOUD, 0.9);  // glint
}

// A splash where a drop hits the ground (row 7 is the ground), frame n of 4:
// the impact, the crown, flying droplets, the fading ripple.
void draw_splash(const Cell& c, int n) {
  struct Dot {
    int x, y;
    double s;
  };
  static const Dot frames[4][10] = {
      {{2, 7, .6},
       {3, 7, .9},
       {4, 7, .9},
       {5, 7, .6},
       {3, 6, .8},
       {4, 6, .7},
       {1, 6, .5},
       {6, 6, .5},
       {-1, 0, 0}},
      {{1, 7, .5},
       {2, 7, .7},
       {5, 7, .7},
       {6, 7, .5},
       {1, 5, .7},
       {2, 6, .6},
       {5, 6, .6},
       {6, 5, .7},
       {3, 3, .9},
       {-1, 0, 0}},
      {{0, 7, .4},
       {1, 7, .5},
       {6, 7, .5},
       {7, 7, .4},
       {0, 4, .6},
       {7, 4, .6},
       {2, 2, .7},
       {5, 2, .7},
       {3, 1, .5},
       {-1, 0, 0}},
      {{0, 7, .25},
       {2, 7, .3},
       {5, 7, .3},
       {7, 7, .25},
       {0, 6, .35},
       {7, 6, .35},
       {1, 4, .3},
       {6, 4, .3},
       {-1, 0, 0}},
  };
  for (const Dot& d : frames[n]) {
    if (d.x < 0) break;
    c.shade(d.x, d.y, WATER, d.s);
  }
}

// A comet head, frame n of 4: a bright core in a soft glow with four rays
// that turn from one frame to the next.
void draw_comet(const Cell& c, int n) {
  const double glow[4] = {1.5, 1.8, 1.6, 2.0};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double dx = x + 0.5 - 4.0, dy = y + 0.5 - 4.0;
      double d2 = dx * dx + dy * dy;
      double v = std::exp(-d2 / (glow[n] * glow[n]));
      // Rays along the axes on even frames, the diagonals on odd ones.
      double ax = (n & 1) ? (dx + dy) * 0.7071 : dx, ay = (n & 1) ? (dx - dy) * 0.7071 : dy;
      double ray = std::exp(-std::min(ax * ax, ay * ay) * 3.0) * std::exp(-d2 / 9.0) * 0.7;
      v = std::max(v, ray);
      if (v > 0.16) c.shade(x, y, ICE, v);
    }
}

// Earth: oceans, continents and clouds from noise on the sphere, a night
// side and a thin lit atmosphere.
void draw_earth(const Cell& c) {
  const double cx = 16.0, cy = 16.0, r = 12.5;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      double nx, ny, nz;
      double s = sphere_shade(dx, dy, r, &nx, &ny, &nz);
      if (s < 0.0) {
        double d = std::sqrt(dx * dx + dy * dy);
        if (d <= r + 1.2 && (dx * LX + dy * LY) > 0.0) c.shade(x, y, DEEP, 0.9);
        continue;
      }
      double land = fractal3(nx * 2.2, ny * 2.2, nz * 2.2, 4, 31);
      double cloud = fractal3(nx * 3.5 + 7, ny * 5.0, nz * 3.5, 3, 37);
      if (cloud > 0.3)
        c.shade(x, y, CLOUD, s * 0.95 + 0.05);
      else if (land > 0.12)
        c.shade(x, y, GREEN, s * (0.85 + 0.3 * land));
      else if (s > 0.35)
        c.shade(x, y, WATER, (s - 0.35) / 0.65 * 0.8 + 0.1);
      else
        c.shade(x, y, DEEP, s / 0.35 * 0.9);
    }
}

// The golden record: a gold disc with fine grooves, a flat label, the
// spindle hole, and the broad sheen of light across polished metal.
void draw_record(const Cell& c) {
  const double cx = 16.0, cy = 16.0, r = 13.0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      double d = std::sqrt(dx * dx + dy * dy);
      if (d > r || d < 1.1) continue;
      double a = std::atan2(dy, dx);
      double sheen = 0.52 + 0.42 * std::cos(2.0 * (a + GEN_PI / 4));
      double s;
      if (d > r - 0.8)
        s = 0.9;
      else if (d < 4.6)
        s = 0.72 + 0.15 * std::cos(2.0 * (a + GEN_PI / 4));  // label
      else
        s = sheen * (std::fmod(d - 4.6, 2.2) < 0.8 ? 0.62 : 1.0);  // grooves
      c.shade(x, y, GOLD, s);
    }
}

// A ringed planet: banded, lit globe tilted by 20 degrees, its rings (with a
// dark gap) passing behind it above and in front of it below.
void draw_ringed_planet(const Cell& c) {
  const double cx = 16.0, cy = 16.0, r = 8.3, tilt = -0.35;
  const double ct = std::cos(tilt), st = std::sin(tilt);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      // Ring plane coordinates: rotate, then undo the foreshortening.
      double u = dx * ct - dy * st, v = (dx * st + dy * ct) / 0.36;
      double rr = std::sqrt(u * u + v * v);
      bool ring = rr > 10.0 && rr < 15.6 && std::fabs(rr - 13.2) > 0.5;
      double nx, ny, nz;
      double s = sphere_shade(dx, dy, r, &nx, &ny, &nz);
      bool front = v > 0.0;  // the near half of the ring
      if (ring && (front || s < 0.0)) {
        double shade = 0.45 + 0.45 * (1.0 - (rr - 10.0) / 5.4) + (front ? 0.1 : -0.15);
        if (!front && s < 0.0 && std::fabs(u) < r && v < 0.0 && std::fabs(dx) < r) shade *= 0.8;
        c.shade(x, y, GOLD, shade);
        continue;
      }
      if (s >= 0.0) {
        double lat = -nx * st + ny * ct;  // along the planet's axis
        double band = 0.78 + 0.22 * std::sin(lat * 11.0) + 0.08 * noise2(nx * 6, lat * 20, 41);
        c.shade(x, y, WARM, s * band);
      }
    }
}

// A small moon: a lumpy grey body with lit-rimmed craters.
void draw_moon(const Cell& c) {
  const double cx = 16.0, cy = 16.0;
  struct Crater {
    double x, y, r;
  };
  const Crater craters[] = {{12.0, 12.5, 3.0}, {20.0, 19.0, 3.6}, {19.0, 10.0, 1.8},
                            {11.5, 21.0, 2.0}, {23.5, 13.5, 1.5}, {15.5, 16.5, 1.3}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      double a = std::atan2(dy, dx);
      double radius = 10.8 + 1.3 * noise2(std::cos(a) * 1.6 + 3, std::sin(a) * 1.6, 51);
      double s = sphere_shade(dx, dy, radius);
      if (s < 0.0) continue;
      s *= 0.85 + 0.25 * fractal2((x + 0.5) / 4.0, (y + 0.5) / 4.0, 3, 53);
      for (const Crater& k : craters) {
        double kx = x + 0.5 - k.x, ky = y + 0.5 - k.y;
        double d = std::sqrt(kx * kx + ky * ky) / k.r;
        if (d < 1.0) {
          // Bowl: dark on the side towards the light, bright across.
          double side = (kx * LX + ky * LY) / (k.r * 0.78);
          s = s * (0.75 - 0.35 * side * (1.0 - d));
        } else if (d < 1.25) {
          s = std::min(1.0, s * 1.15);
        }
      }
      c.shade(x, y, METAL, s * 0.95);
    }
}

}  // namespace

void sprites_render(Canvas& sheet, GenPalette& palette) {
  build_palette(palette);
  sheet = canvas_make(SHEET_WIDTH, SHEET_HEIGHT, 0);
  auto cell = [&](int name) {
    const SheetCell& c = SHEET_CELLS[name];
    return Cell{&sheet, c.x, c.y, c.width, c.height};
  };
  draw_probe(cell(SHEET_PROBE_1), false);
  draw_probe(cell(SHEET_PROBE_2), true);
  draw_far_probe(cell(SHEET_FAR_PROBE_1), false);
  draw_far_probe(cell(SHEET_FAR_PROBE_2), true);
  for (int n = 0; n < 4; ++n) {
    draw_drop(cell(SHEET_DROP_1 + n), n);
    draw_splash(cell(SHEET_SPLASH_1 + n), n);
    draw_comet(cell(SHEET_COMET_1 + n), n);
  }
  draw_earth(cell(SHEET_EARTH));
  draw_record(cell(SHEET_GOLDEN_RECORD));
  draw_ringed_planet(cell(SHEET_RINGED_PLANET));
  draw_moon(cell(SHEET_MOON));
}
