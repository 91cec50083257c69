// Painting of the Sun: limb-darkened disc with granulation and two sunspot
// groups, bright filaments in the first cycling band, the limb and three
// prominences in the second, and a corona with faint streamers fading into
// black. Both bands are cyclic ramps (dark, bright, dark), and the band index
// follows a smooth phase field, so rotating a band makes the colour flow.
#include "tools/gen_data/sun.h"

#include <cmath>

namespace {

// Heat ramp: brightness 0..1 to a colour, through dark red, orange, yellow
// to near white.
void heat_colour(double t, int& r, int& g, int& b) {
  struct Stop {
    double t;
    double r, g, b;
  };
  // The first sixth stays black: the scene's brighter palette shifts the
  // ramp up by 14 entries, and the empty sky must stay as black as the
  // screen around the picture.
  static const Stop stops[] = {{0.0, 0, 0, 0},   {0.16, 0, 0, 0},    {0.3, 22, 3, 0},  {0.5, 48, 12, 1},
                               {0.7, 62, 32, 4}, {0.88, 63, 50, 14}, {1.0, 63, 62, 44}};
  int k = 0;
  while (k < 5 && t > stops[k + 1].t) ++k;
  double u = (t - stops[k].t) / (stops[k + 1].t - stops[k].t);
  u = gen_clamp01(u);
  r = static_cast<int>(std::lround(stops[k].r + (stops[k + 1].r - stops[k].r) * u));
  g = static_cast<int>(std::lround(stops[k].g + (stops[k + 1].g - stops[k].g) * u));
  b = static_cast<int>(std::lround(stops[k].b + (stops[k + 1].b - stops[k].b) * u));
}

void build_palette(GenPalette& p) {
  gen_palette_clear(p);
  for (int i = 0; i < SUN_RAMP_COUNT; ++i) {
    int r, g, b;
    heat_colour(i / double(SUN_RAMP_COUNT - 1), r, g, b);
    gen_palette_set(p, SUN_RAMP_FIRST + i, r, g, b);
  }
  for (int k = 0; k < SUN_BAND_COUNT; ++k) {
    double w = 0.5 - 0.5 * std::cos(GEN_TAU * k / SUN_BAND_COUNT);
    gen_palette_set(p, SUN_BAND1_FIRST + k, static_cast<int>(std::lround(61 + 2 * w)),
                    static_cast<int>(std::lround(40 + 22 * w)), static_cast<int>(std::lround(6 + 30 * w)));
    gen_palette_set(p, SUN_BAND2_FIRST + k, static_cast<int>(std::lround(44 + 19 * w)),
                    static_cast<int>(std::lround(8 + 28 * w)), static_cast<int>(std::lround(0 + 6 * w)));
  }
}

uint8_t ramp_entry(double brightness, int x, int y) {
  return ramp_pick(Ramp{SUN_RAMP_FIRST, SUN_RAMP_COUNT}, brightness, x, y);
}

uint8_t band_entry(int first, double phase) {
  int k = static_cast<int>(std::floor(phase * SUN_BAND_COUNT));
  return static_cast<uint8_t>(first + (k & (SUN_BAND_COUNT - 1)));
}

struct Spot {
  double x, y, r;
};
const Spot SPOTS[] = {{132, 84, 4.2}, {139, 88, 2.6}, {126, 90, 2.0}, {188, 118, 3.6}, {195, 114, 2.2}};

struct Prominence {
  double angle, height, width;
};
const Prominence PROMINENCES[] = {{-2.3, 13.0, 0.10}, {0.45, 9.0, 0.08}, {2.0, 11.0, 0.12}};

}  // namespace

void sun_render(Canvas& picture, GenPalette& palette) {
  build_palette(palette);
  picture = canvas_make(SUN_WIDTH, SUN_HEIGHT, SUN_RAMP_FIRST);
  const double R = SUN_RADIUS;
  for (int y = 0; y < SUN_HEIGHT; ++y)
    for (int x = 0; x < SUN_WIDTH; ++x) {
      double dx = x + 0.5 - SUN_CENTRE_X, dy = y + 0.5 - SUN_CENTRE_Y;
      double r = std::sqrt(dx * dx + dy * dy);
      double angle = std::atan2(dy, dx);
      uint8_t v;
      if (r <= R) {
        double mu = std::sqrt(std::max(0.0, 1.0 - (r / R) * (r / R)));
        double limb = 0.42 + 0.58 * std::pow(mu, 0.6);
        double gran = fractal2(x / 2.6, y / 2.6, 3, 61);
        double b = limb * (0.86 + 0.09 * gran);
        bool near_spot = false;
        for (const Spot& s : SPOTS) {
          double d = std::hypot(x + 0.5 - s.x, y + 0.5 - s.y) / s.r;
          near_spot = near_spot || d < 2.6;
          if (d < 1.0)
            b *= 0.38;  // umbra
          else if (d < 2.0)
            b *= 0.62 + 0.18 * (d - 1.0);  // penumbra
        }
        v = ramp_entry(b, x, y);
        // Filaments: the thin ridges of a noise field, away from the spots.
        double ridge = 1.0 - std::fabs(fractal2(x / 15.0, y / 15.0, 4, 67));
        if (r < R - 2.5 && ridge > 0.945 && !near_spot) {
          double phase = x * 0.035 + y * 0.02 + 1.5 * fractal2(x / 40.0, y / 40.0, 2, 71);
          v = band_entry(SUN_BAND1_FIRST, phase);
        }
        // The limb: a thin glowing ring flowing round the disc.
        if (r > R - 2.2) {
          double phase =
              angle * 24.0 / GEN_TAU + 0.8 * fractal2(std::cos(angle) * 3, std::sin(angle) * 3, 2, 73);
          v = band_entry(SUN_BAND2_FIRST, phase);
        }
      } else {
        double h = r - R;
        double streamer = std::pow(
            0.5 + 0.5 * std::sin(angle * 5.0 + 2.0 * noise2(std::cos(angle) * 2, std::sin(angle) * 2, 79)),
            3.0);
        double glow = 0.40 * std::exp(-h / 7.0) + 0.16 * std::exp(-h / 28.0) * (0.55 + 0.45 * streamer);
        // Prominences: tongues of glowing gas standing on the limb.
        for (const Prominence& p : PROMINENCES) {
          double da = std::remainder(angle - p.angle, GEN_TAU);
          double shape = std::exp(-(da / p.width) * (da / p.width));
          double lumpy = 0.6 + 0.4 * fractal2(x / 5.0, y / 5.0, 3, 83);
          glow += 0.5 * shape * lumpy * std::exp(-h / p.height);
        }
        // The glow dies out before the picture's edge, so the brighter
        // palette cannot outline the picture's rectangle.
        int edge = std::min(std::min(x, SUN_WIDTH - 1 - x), std::min(y, SUN_HEIGHT - 1 - y));
        glow *= gen_clamp01(edge / 14.0);
        v = ramp_entry(glow, x, y);
      }
      canvas_set(picture, x, y, v);
    }
}
