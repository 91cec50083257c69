// The solar-system map: the comets' Kepler orbits against an independent solution, the
// timeline the blank caption gives (camera keys, perihelia, chime), the map and
// its overlays in the frame at the camera keys, the shooting stars, the distance line and its
// label, the follow of the fifth comet, the snapshot, and the scene without its data.
#include "scenes/scene3.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/present.h"
#include "engine/numeric.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "show/scene_order.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using SolarMap = scenetest::SceneTest;

constexpr double PI = 3.14159265358979323846;

// Kepler's equation E - e sin E = M solved by bisection: slow, but it cannot fail to converge.
double eccentric_anomaly(double m, double e) {
  double lo = -2 * PI - 1, hi = 2 * PI + 1;
  for (int i = 0; i < 200; i++) {
    double mid = (lo + hi) / 2;
    (mid - e * std::sin(mid) - m > 0 ? hi : lo) = mid;
  }
  return (lo + hi) / 2;
}

// Where the body stands, from the orbit's elements, M taken in -2pi..2pi as the time gives it.
void reference_position(const Orbit& o, double t, double* x, double* y) {
  const double m = std::fmod((t - o.t0) * 2 * PI / o.period, 2 * PI);
  const double ea = eccentric_anomaly(m, o.e);
  const double px = o.a * (std::cos(ea) - o.e), py = o.a * std::sqrt(1 - o.e * o.e) * std::sin(ea);
  *x = 640 + px * std::cos(o.omega) - py * std::sin(o.omega);
  *y = 400 + px * std::sin(o.omega) + py * std::cos(o.omega);
}

Orbit comet(int i) {
  double e = 0.8 + 0.03 * i;
  return {(92 + 10 * i) / (1 - e), e, 0.65 + 1.3 * i, 140.0 + 25 * i, 5.042 + 5 * i};
}

// The frame's pixel, or -1 off the screen.
int pixel(const uint8_t* frame, int x, int y) {
  if (x < 0 || y < 0 || x >= 320 || y >= 200) return -1;
  return frame[y * 320 + x];
}

}  // namespace

TEST(OrbitPosition, FollowsKeplersEquationOverWholeOrbits) {
  for (int i = 0; i < SCENE3_COMETS; i++) {
    const Orbit o = comet(i);
    for (int k = -40; k <= 40; k++) {
      const double t = o.t0 + o.period * k / 23.0;  // both sides of the passage, past one turn
      double x, y, rx, ry;
      orbit_position(o, t, &x, &y);
      reference_position(o, t, &rx, &ry);
      ASSERT_NEAR(x, rx, 1e-6) << "comet " << i << " t " << t;
      ASSERT_NEAR(y, ry, 1e-6) << "comet " << i << " t " << t;
    }
  }
}

TEST(OrbitPosition, PassesPerihelionAndAphelionOnTime) {
  struct Case {
    double at;     // periods after the passage
    double along;  // distance from the Sun along the perihelion direction, in units of a
  };
  for (int i = 0; i < SCENE3_COMETS; i++) {
    const Orbit o = comet(i);
    const Case cases[] = {{0, 1 - o.e}, {0.5, -(1 + o.e)}, {1, 1 - o.e}, {-0.5, -(1 + o.e)}, {-2, 1 - o.e}};
    for (const Case& c : cases) {
      double x, y;
      orbit_position(o, o.t0 + c.at * o.period, &x, &y);
      EXPECT_NEAR(x, 640 + o.a * c.along * std::cos(o.omega), 1e-6) << "comet " << i << " at " << c.at;
      EXPECT_NEAR(y, 400 + o.a * c.along * std::sin(o.omega), 1e-6) << "comet " << i << " at " << c.at;
    }
    // A quarter period before and after the passage mirror each other across the apse line.
    double bx, by, ax, ay;
    orbit_position(o, o.t0 - o.period / 4, &bx, &by);
    orbit_position(o, o.t0 + o.period / 4, &ax, &ay);
    const double c = std::cos(o.omega), s = std::sin(o.omega);
    EXPECT_NEAR((bx - 640) * c + (by - 400) * s, (ax - 640) * c + (ay - 400) * s, 1e-6);
    EXPECT_NEAR(-(bx - 640) * s + (by - 400) * c, (ax - 640) * s - (ay - 400) * c, 1e-6);
  }
}

TEST(CometTail, LengthGrowsTowardTheSunWithinItsBounds) {
  struct Case {
    int32_t zoom;
    double r;
    int32_t length;
  };
  const Case cases[] = {
      {256, 0.0, 80}, {256, 0.5, 80}, {256, 150, 60}, {256, 9000, 6},
      {54, 100, 18},  {420, 1e6, 6},  {200, 300, 23},
  };
  for (const Case& c : cases) EXPECT_EQ(comet_tail_length(c.zoom, c.r), c.length) << c.zoom << " " << c.r;
}

TEST(MoiDistanceLabel, TenthsAreTruncated) {
  struct Case {
    double x, y;
    const char* text;
  };
  const Case cases[] = {
      {714 + 211.5, 450, "2,3 UA"},      // 2.35 UA
      {714, 450 - 90 * 1.99, "1,9 UA"},  // 1.99 UA
      {714, 450, "0,0 UA"},
      {714 - 90 * 12, 450, "12,0 UA"},
      {714 + 54, 450 + 72, "1,0 UA"},  // 90 pixels on the diagonal
  };
  for (const Case& c : cases) {
    char out[24];
    moi_distance_label(c.x, c.y, out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST_F(SolarMap, TimelineTimesTheKeysAndThePerihelia) {
  start_scene(3);
  pass();  // the begin step
  int total = 0;
  for (int n : SCENE3_LINE_LENGTHS) total += n;
  EXPECT_EQ(total + 4, 445) << "bytes of the timeline, separators included";
  const uint32_t starts[] = {0, 286, 608, 977, 1332, 1936};
  for (int i = 0; i <= 5; i++) EXPECT_EQ(caption_line_start(&scene3.script, i), starts[i]) << "line " << i;
  EXPECT_EQ(scene3.script.count, 5);

  EXPECT_EQ(scene3.moi_x, 714);
  EXPECT_EQ(scene3.moi_y, 450);
  const uint32_t key_times[] = {0, 496, 818, 1157, 1522, 1582};
  for (int k = 0; k < SCENE3_KEYS; k++) EXPECT_EQ(scene3.keys[k].time, key_times[k]) << "key " << k;
  EXPECT_EQ(scene3.keys[3].x, 640) << "key 3 is the Sun";
  EXPECT_EQ(scene3.keys[3].y, 400);
  EXPECT_EQ(scene3.keys[5].ease, uint32_t(EASE_HOLD));

  const double passages[] = {5.042, 10.042, 15.042, 20.042, 20.528};
  for (int i = 0; i < SCENE3_COMETS; i++) {
    const Orbit& o = scene3.comets[i];
    EXPECT_NEAR(o.t0, passages[i], 1e-9) << "comet " << i;
    double x, y;
    orbit_position(o, o.t0, &x, &y);
    EXPECT_NEAR(std::hypot(x - 640, y - 400), 92 + 10 * i, 1e-6) << "perihelion distance of comet " << i;
  }
  EXPECT_DOUBLE_EQ(scene3.comets[4].omega, 3.2);
  EXPECT_DOUBLE_EQ(scene3.comets[3].omega, 0.65 + 3.9);
}

TEST_F(SolarMap, FirstKeyShowsMoiAndTheGlowingSun) {
  start_scene(3);
  run_to(496);  // the camera exactly on key 1: 8 pixels left of MOI, zoom 360, no turn
  const double s = 360 / 256.0;
  const int mx = 160 + int(std::floor(8 * s + 0.5)), my = 100;
  EXPECT_EQ(at(mx, my), 31) << "the MOI dot";
  EXPECT_EQ(at(mx + 3, my), 31) << "its radius is 360 / 160 + 1";
  EXPECT_GT(count(31, mx + 6, my - 3, mx + 6 + 23, my + 4), 15) << "the MOI label beside it";
  EXPECT_EQ(entry(31), (scenetest::Rgb{16, 40, 63})) << "blue, at full brightness";

  // The Sun: from its centre outward the four discs, brightest inside, then the dark map.
  const int sx = 160 + int(std::floor((640 - 706) * s + 0.5)),
            sy = 100 + int(std::floor((400 - 450) * s + 0.5));
  std::vector<int> discs;
  for (int x = sx; x < sx + 30; x++)
    if (discs.empty() || discs.back() != at(x, sy)) discs.push_back(at(x, sy));
  ASSERT_GE(discs.size(), 5u);
  EXPECT_EQ(std::vector<int>(discs.begin(), discs.begin() + 4), (std::vector<int>{26, 27, 28, 29}));
  EXPECT_LT(discs[4], 26) << "nothing of the Sun beyond its outer glow";
  EXPECT_EQ(entry(26), (scenetest::Rgb{63, 62, 50}));
  EXPECT_EQ(entry(29), (scenetest::Rgb{50, 22, 2}));
  // The third ring passes through MOI's place.
  int ring = 0;
  for (int a = 0; a < 64; a++) {
    const double angle = 2 * PI * a / 64;
    for (int d = -1; d <= 1; d++) {
      const double r = (90 + d) * s;
      ring += pixel(frame(), sx + int(std::lround(r * std::cos(angle))),
                    sy + int(std::lround(r * std::sin(angle)))) == 24;
    }
  }
  EXPECT_GT(ring, 20) << "orbit ring pixels around the Sun at 1 UA";
}

TEST_F(SolarMap, ScaleBarMarksOneUa) {
  start_scene(3);
  run_to(600);  // between keys 1 and 2, still magnified: the bar's line of texels unbroken
  ASSERT_GE(camera_zoom(&scene3.camera), 256);
  int hits = 0, samples = 0;
  for (int k = 2; k <= 88; k += 2) {
    int32_t x, y;
    if (!camera_project(&scene3.camera, 256, 550 + k, 366, &x, &y) || x < 1 || y < 1) continue;
    samples++;
    bool hit = false;
    for (int d = -1; d <= 1; d++)
      for (int e = -1; e <= 1; e++) hit |= pixel(frame(), x + e, y + d) == 32;
    hits += hit;
  }
  EXPECT_GT(samples, 30);
  EXPECT_EQ(hits, samples) << "the bar from (550, 366) to (640, 366)";
  int32_t x0, y0, x1, y1;  // the right end's tick (the left one is off the screen)
  camera_project(&scene3.camera, 256, 640, 363, &x0, &y0);
  camera_project(&scene3.camera, 256, 640, 369, &x1, &y1);
  EXPECT_GT(count(32, std::min(x0, x1) - 1, std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1)), 5);
  int32_t lx, ly;
  camera_project(&scene3.camera, 256, 579, 355, &lx, &ly);
  EXPECT_GT(count(32, lx, ly, lx + 45, ly + 11), 20) << "the 1 UA label above the bar";
  EXPECT_EQ(entry(32), (scenetest::Rgb{30, 36, 46}));
}

TEST_F(SolarMap, WholeMapAtKeyThreeShowsEveryRingAndRingedComets) {
  start_scene(3);
  run_to(1158);  // one tick after key 3: the Sun near the centre at zoom 54
  int32_t sun_x, sun_y;
  camera_project(&scene3.camera, 256, 640, 400, &sun_x, &sun_y);
  EXPECT_LE(std::abs(sun_x - 160), 1);
  EXPECT_LE(std::abs(sun_y - 100), 1);
  EXPECT_LT(scene3.camera.zoom, 60);
  // Every ring, the outermost too, is on screen (thin rings at a fifth of their size: dotted).
  const double s = camera_zoom(&scene3.camera) / 256.0;
  for (int radius : {40, 62, 90, 122, 232, 300, 380, 470}) {
    int hits = 0;
    for (int a = 0; a < 48; a++) {
      const double angle = 2 * PI * a / 48;
      bool hit = false;
      for (int d = -1; d <= 1 && !hit; d++)
        for (int e = -1; e <= 1 && !hit; e++)
          hit = pixel(frame(), sun_x + int(std::lround(radius * s * std::cos(angle))) + d,
                      sun_y + int(std::lround(radius * s * std::sin(angle))) + e) == 24;
      hits += hit;
    }
    EXPECT_GE(hits, 12) << "ring of radius " << radius;
  }
  int on_screen = 0;
  for (int i = 0; i < SCENE3_COMETS; i++) {
    double ox, oy;
    orbit_position(scene3.comets[i], 1158 / 70.0, &ox, &oy);
    int32_t x, y;
    if (!camera_project(&scene3.camera, 256, int32_t(ox), int32_t(oy), &x, &y) || x < 4 || y < 4 || x > 315 ||
        y > 195)
      continue;
    on_screen++;
    // Below zoom 200 each comet wears a marker ring of radius 3, drawn over its head and tail.
    EXPECT_EQ(at(x + 3, y), 45) << "comet " << i;
    EXPECT_EQ(at(x - 3, y), 45) << "comet " << i;
    EXPECT_EQ(at(x, y + 3), 45) << "comet " << i;
    EXPECT_EQ(at(x, y - 3), 45) << "comet " << i;
  }
  EXPECT_GE(on_screen, 3) << "the comets near the Sun are in the whole-map view";
}

TEST_F(SolarMap, CometsHaveHeadsAndTailsPointingAwayFromTheSun) {
  struct Case {
    uint32_t elapsed;
    int comet;
  };
  const Case cases[] = {{300, 0}, {600, 1}, {700, 1}, {800, 1}};
  start_scene(3);
  for (const Case& c : cases) {
    run_to(c.elapsed);
    double ox, oy;
    orbit_position(scene3.comets[c.comet], c.elapsed / 70.0, &ox, &oy);
    int32_t x, y, sun_x, sun_y;
    ASSERT_TRUE(camera_project(&scene3.camera, 256, int32_t(ox), int32_t(oy), &x, &y));
    camera_project(&scene3.camera, 256, 640, 400, &sun_x, &sun_y);
    int head = 0;
    for (int v = 160; v <= 239; v++) head += count(uint8_t(v), x - 4, y - 4, x + 3, y + 3);
    EXPECT_GT(head, 4) << "the sprite head at " << c.elapsed;
    double along = 0;
    int n = 0;
    for (int py = y - 40; py <= y + 40; py++)
      for (int px = x - 40; px <= x + 40; px++) {
        int v = pixel(frame(), px, py);
        if (v < 40 || v > 47 || std::hypot(px - x, py - y) < 5) continue;
        along += ((px - x) * (x - sun_x) + (py - y) * (y - sun_y)) / std::hypot(x - sun_x, y - sun_y);
        n++;
      }
    ASSERT_GT(n, 10) << "a tail at " << c.elapsed;
    EXPECT_GT(along / n, 5) << "the tail at " << c.elapsed << " lies on the side away from the Sun";
  }
}

TEST_F(SolarMap, StreaksDistanceLineAndSnapshotFollowTheTimeline) {
  start_scene(3);
  const uint8_t* saved;
  const uint8_t* saved_palette;
  std::vector<uint32_t> streak_frames, label_frames;
  std::vector<uint8_t> at_snapshot;
  while (scene() == 3 && elapsed() <= 1540) {
    const uint32_t e = elapsed();
    pass();
    if (e == 0 || e % 2) continue;
    const int streaks = count_range(48, 51), shadow = count(241);
    if (streaks) streak_frames.push_back(e);
    if (shadow) label_frames.push_back(e);
    if (e == 816) {
      EXPECT_FALSE(snapshot(2, &saved, &saved_palette)) << "no snapshot before the third line";
    }
    if (e == 818) {
      ASSERT_TRUE(snapshot(2, &saved, &saved_palette)) << "the snapshot on the third line's first frame";
      EXPECT_EQ(std::memcmp(saved, frame(), 64000), 0);
      at_snapshot.assign(frame(), frame() + 64000);
    }
  }
  // Shooting stars only during the third line: caption ticks 608..976, scene ticks 818..1186.
  ASSERT_FALSE(streak_frames.empty());
  EXPECT_EQ(streak_frames.front(), 818u);
  EXPECT_EQ(streak_frames.back(), 1186u);
  EXPECT_EQ(streak_frames.size(), (1186u - 818u) / 2 + 1) << "on every frame of the line";
  // The distance label (the only text with a shadow) from the fourth line, scene tick 1187.
  ASSERT_FALSE(label_frames.empty());
  EXPECT_EQ(label_frames.front(), 1188u);
  ASSERT_TRUE(snapshot(2, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, at_snapshot.data(), 64000), 0) << "saved once, not again";
}

TEST_F(SolarMap, DashedLineJoinsTheFifthCometToMoiWithItsDistance) {
  start_scene(3);
  const uint32_t e = 1440;  // comet and MOI 134 pixels apart, the line clear of the scale bar
  run_to(e);
  double ox, oy;
  orbit_position(scene3.comets[4], e / 70.0, &ox, &oy);
  int32_t cx, cy, mx, my;
  ASSERT_TRUE(camera_project(&scene3.camera, 256, int32_t(ox), int32_t(oy), &cx, &cy));
  ASSERT_TRUE(camera_project(&scene3.camera, 256, 714, 450, &mx, &my));
  // Dashes: of each 64th of the way the even ones are drawn, the odd ones left out. Pixels of
  // colour 32 near the line are sorted into the 64 pieces by their place along it (the middle
  // half of each piece only; the label's box left out). The dashes' ends are whole pixels, so
  // a short dash may reach into its neighbours: only most gaps stay empty.
  const double lx = mx - cx, ly = my - cy, length = std::hypot(lx, ly);
  int piece_hits[64] = {};
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      if (at(x, y) != 32 || (x >= cx + 8 && x < cx + 8 + 57 && y >= cy + 4 && y < cy + 14)) continue;
      const double f = ((x - cx) * lx + (y - cy) * ly) / (length * length);
      const double off = std::fabs((x - cx) * ly - (y - cy) * lx) / length;
      const double piece = f * 64;
      if (off > 1.0 || piece < 0 || piece >= 64 || std::fabs(piece - std::floor(piece) - 0.5) > 0.25)
        continue;
      piece_hits[int(piece)]++;
    }
  int dashes = 0, gaps = 0;
  for (int j = 0; j < 64; j++) (j % 2 ? gaps : dashes) += piece_hits[j] > 0;
  std::string pattern;
  for (int j = 0; j < 64; j++) pattern += piece_hits[j] ? '#' : '.';
  EXPECT_GE(dashes, 28) << "dashes on the way from the comet to MOI: " << pattern;
  EXPECT_GE(32 - gaps, 12) << "and gaps between them, not one solid line: " << pattern;

  // The label beside the comet, as its text drawn with its shadow at (x + 8, y + 4).
  const double d = std::hypot(ox - 714, oy - 450) / 90;
  char text[24];
  std::snprintf(text, sizeof text, "%d,%d UA", int(d * 10) / 10, int(d * 10) % 10);
  const std::vector<uint8_t> shown(frame(), frame() + 64000);
  clear_screen(0);
  draw_text_shadowed(cx + 8, cy + 4, text, 32, 241, text_style_small);
  int glyph = 0, mismatched = 0;
  for (int i = 0; i < 64000; i++) {
    if (back_buffer[i] != 241 && back_buffer[i] != 32) continue;
    glyph++;
    mismatched += shown[i] != back_buffer[i];
  }
  EXPECT_GT(glyph, 40) << text;
  EXPECT_EQ(mismatched, 0) << "label \"" << text << "\" not found beside the comet";
}

TEST_F(SolarMap, FifthLineCameraSnapsOntoTheCometThenKeepsItInView) {
  start_scene(3);
  run_to(1540);
  EXPECT_EQ(scene3.camera.follow_active, 0) << "the track alone drives the camera before the fifth line";
  const auto comet_on_screen = [&](uint32_t e, int32_t* x, int32_t* y) {
    double ox, oy;
    orbit_position(scene3.comets[4], e / 70.0, &ox, &oy);
    camera_project(&scene3.camera, 256, int32_t(ox), int32_t(oy), x, y);
  };
  int32_t x, y;
  comet_on_screen(1540, &x, &y);
  EXPECT_GT(std::abs(x - 160) + std::abs(y - 100), 20) << "not centred yet";
  run_to(1542);  // the fifth line's first frame
  comet_on_screen(1542, &x, &y);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(at(160 + 9, 100 + 5), 32) << "its distance label at the centre";
  int worst_x = 0, worst_y = 0;
  while (scene() == 3 && elapsed() < scene3_definition.timing.duration) {
    const uint32_t e = elapsed();
    pass();
    if (e % 2) continue;
    comet_on_screen(e, &x, &y);
    worst_x = std::max(worst_x, std::abs(x - 160));
    worst_y = std::max(worst_y, std::abs(y - 100));
  }
  // The dead zone is 60 x 36: the comet may run to its edge and a little past while the
  // smoothing catches up. Without the follow it would leave the screen (8 UA from MOI).
  EXPECT_LE(worst_x, 30 + 12);
  EXPECT_LE(worst_y, 18 + 12);
  EXPECT_GE(worst_x, 30) << "the comet reached the box's edge: the camera trails it";
}

TEST_F(SolarMap, WithoutItsDataTheMapIsMissingButTheSceneStillPlays) {
  boot_with_data(empty_data_dir());
  start_scene(3);
  run_to(496);
  EXPECT_EQ(at(171, 100), 31) << "the MOI dot does not need a file";
  EXPECT_GT(count(24), 100) << "the map is drawn by the scene itself";
  run_to(1158);
  int tails = 0;
  for (int c = 40; c <= 47; c++) tails += count(uint8_t(c));
  EXPECT_GT(tails, 30) << "the comets' tails are drawn without the sprite sheet";
  int sheet = 0;
  for (int c = 160; c <= 239; c++) sheet += count(uint8_t(c));
  EXPECT_EQ(sheet, 0) << "no comet heads without the sheet";
  run_through_end();
  EXPECT_NE(scene(), 3) << "the scene ended and the sequence moved on";
  for (const scenetest::SoundRecord& r : sounds())
    if (r.scene == 3 && (r.call == SOUND_CALL_PLAY || r.call == SOUND_CALL_PLAY_EX)) ADD_FAILURE() << r.file;
  const uint8_t *saved, *saved_palette;
  EXPECT_TRUE(snapshot(2, &saved, &saved_palette));
}
