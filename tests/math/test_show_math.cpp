// The show's elementary functions against the C library, over the ranges the show calls them
// on and over their whole domains: within one ulp of the true value (the C library's long
// double functions, 11 bits finer, stand for it), within one ulp of the C library's double
// result, and the special values of the C library. Then the tables the show builds from them
// equal the tables the C library gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/module_internal.h"
#include "engine/numeric.h"
#include "math/show_math.h"

namespace {

// Distance between a and the reference in units of the last place of the reference rounded to
// double (subnormal ulps below 2^-1022).
double ulps(double a, long double reference) {
  // The unit comes from the reference after rounding to double, while the difference below is
  // taken in long double, so fractions of an ulp are kept.
  const double r = double(reference);
  int exponent = 0;
  std::frexp(r, &exponent);
  // frexp gives a mantissa in [0.5, 1), so a double's 53 bits end at 2^(exponent - 53). For r =
  // 1.0 the exponent is 1 and the ulp 2^-52.
  double ulp = r == 0.0 ? 0.0 : std::ldexp(1.0, exponent - 53);
  // Subnormals all share the spacing 2^-1074. The clamp also covers a zero reference, which would
  // otherwise divide by zero.
  if (ulp < 0x1p-1074) ulp = 0x1p-1074;
  return double(std::fabs(static_cast<long double>(a) - reference) / ulp);
}

// A fixed sequence of doubles in [lo, hi], uniform or uniform in log2 (lo > 0).
struct Sampler {
  // The state must not be zero, since shifts and xors would then yield zero for ever. A new
  // Sampler restarts from this seed, so a failure repeats with the same arguments.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  double unit() {  // [0, 1)
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 53 bits fill a double's mantissa exactly; the largest result is 1 - 2^-53, so 1 is
    // never returned.
    return double(state >> 11) * 0x1p-53;
  }
};

// LOGARITHMIC gives equal shares to equal ratios, so tiny magnitudes are sampled as densely as
// large ones.
enum Spread { LINEAR, LOGARITHMIC };

// lo may equal hi, which pins the value: the pow cases fix their bases this way.
struct Range {
  const char* what;  // the show's use of the range
  double lo, hi;
  Spread spread;
};

using Unary = double (*)(double);
using UnaryLong = long double (*)(long double);

// One function in three forms, with the range to compare them on. A function appears once per
// range, so that an error is reported against the use it would affect.
struct UnaryCase {
  const char* name;
  Unary ours;
  Unary c_library;
  UnaryLong reference;
  Range range;
};

// The standard names are overloaded; these wrappers give the table plain functions of one
// signature to point at.
double c_sin(double x) { return std::sin(x); }
double c_cos(double x) { return std::cos(x); }
double c_exp(double x) { return std::exp(x); }
double c_log(double x) { return std::log(x); }
// The long double forms supply the reference values, finer than the double results under test.
long double l_sin(long double x) { return sinl(x); }
long double l_cos(long double x) { return cosl(x); }
long double l_exp(long double x) { return expl(x); }
long double l_log(long double x) { return logl(x); }

constexpr double TWO_PI = 6.283185307179586;

// The exp limits sit just inside the finite, nonzero results: 710 already overflows and -746 gives
// zero, and both are checked among the special values. The log range starts at the smallest
// subnormal.
const UnaryCase UNARY_CASES[] = {
    {"sin", math_sin, c_sin, l_sin, {"sine tables, vibrato tables", 0.0, TWO_PI, LINEAR}},
    {"sin", math_sin, c_sin, l_sin, {"comet orbits, the atom sphere, the plasma", -300.0, 300.0, LINEAR}},
    {"sin", math_sin, c_sin, l_sin, {"the whole accurate range", -0x1p28, 0x1p28, LINEAR}},
    {"sin", math_sin, c_sin, l_sin, {"small arguments", 0x1p-60, 1.0, LOGARITHMIC}},
    {"cos", math_cos, c_cos, l_cos, {"comet orbits, the atom sphere", -300.0, 300.0, LINEAR}},
    {"cos", math_cos, c_cos, l_cos, {"the whole accurate range", -0x1p28, 0x1p28, LINEAR}},
    {"exp", math_exp, c_exp, l_exp, {"zoom moves, counters, growth curves", -12.0, 20.0, LINEAR}},
    {"exp", math_exp, c_exp, l_exp, {"the whole range", -745.0, 709.7, LINEAR}},
    {"log", math_log, c_log, l_log, {"zooms and zoom ratios", 0x1p-15, 0x1p15, LOGARITHMIC}},
    {"log", math_log, c_log, l_log, {"near 1", 0.5, 2.0, LINEAR}},
    {"log", math_log, c_log, l_log, {"the whole range", 0x1p-1074, 0x1p1023, LOGARITHMIC}},
};

constexpr int SAMPLES = 100000;

// The logarithmic branch interpolates the exponent: over 2^-15 to 2^15, a unit of 0.5 gives 2^0 =
// 1. It needs lo > 0, as log2 has no finite value otherwise.
double sample(Sampler& s, const Range& r) {
  if (r.spread == LINEAR) return r.lo + (r.hi - r.lo) * s.unit();
  return std::exp2(std::log2(r.lo) + (std::log2(r.hi) - std::log2(r.lo)) * s.unit());
}

// The largest errors seen over a range, and where.
struct Errors {
  double true_value = 0.0, c_library = 0.0;
  std::string where_true, where_c;
  // Measures one result twice, against the long double value and against the C library's double.
  // The strict comparison keeps the first argument that reached the maximum.
  void add(double got, long double reference, double c_result, const std::string& at) {
    const double e = ulps(got, reference);
    if (e > true_value) true_value = e, where_true = at;
    const double d = ulps(got, c_result);
    if (d > c_library) c_library = d, where_c = at;
  }
  // Called once after a range is sampled, so a bad range gives one message per bound with its
  // worst argument, not thousands.
  void check(const std::string& what) const {
    EXPECT_LE(true_value, 1.0) << what << ": " << true_value << " ulp from the true value at " << where_true;
    EXPECT_LE(c_library, 1.0) << what << ": " << c_library << " ulp from the C library at " << where_c;
  }
};

std::string arguments(double x) {
  char text[40];
  // 17 significant digits are enough to read back the same double, so a printed argument
  // reproduces the failure.
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

std::string arguments(double x, double y) { return arguments(x) + ", " + arguments(y); }

TEST(MathFunctions, UnaryWithinAnUlpOverTheirRanges) {
  for (const UnaryCase& c : UNARY_CASES) {
    Sampler s;
    Errors errors;
    for (int i = 0; i <= SAMPLES + 1; i++) {
      // The first two passes take the end points, since unit() stops short of 1; SAMPLES random
      // points follow, hence the bound of SAMPLES + 1 inclusive.
      const double x = i == 0 ? c.range.lo : i == 1 ? c.range.hi : sample(s, c.range);
      errors.add(c.ours(x), c.reference(x), c.c_library(x), arguments(x));
    }
    errors.check(std::string(c.name) + " over " + c.range.what);
  }
}

TEST(MathFunctions, PowWithinAnUlpForTheShowsBasesAndAnyOther) {
  struct PowCase {
    const char* what;
    Range base, exponent;
  };
  // The first three rows pin the base and vary the exponent. The last stays finite: 1e6^50 is
  // 1e300 and 1e6^-50 is 1e-300. The inner range names are empty because the row's own text labels
  // the report.
  const PowCase cases[] = {
      {"fine periods and cutoffs: 2^y", {"", 2.0, 2.0, LINEAR}, {"", -1.0, 6.0, LINEAR}},
      {"filter damping: 10^y", {"", 10.0, 10.0, LINEAR}, {"", -1.2, 0.0, LINEAR}},
      {"the camera's smoothing: 0.5^y", {"", 0.5, 0.5, LINEAR}, {"", 0.0, 100.0, LINEAR}},
      {"any base, moderate exponents", {"", 0x1p-20, 0x1p20, LOGARITHMIC}, {"", -30.0, 30.0, LINEAR}},
      {"towards overflow and underflow", {"", 1.5, 1e6, LOGARITHMIC}, {"", -50.0, 50.0, LINEAR}},
  };
  for (const PowCase& c : cases) {
    Sampler s;
    Errors errors;
    for (int i = 0; i < SAMPLES; i++) {
      // Base and exponent come in turn from one sequence; the declarators are evaluated left to
      // right, so the pairs are the same on each run.
      const double x = sample(s, c.base), y = sample(s, c.exponent);
      errors.add(math_pow(x, y), powl(x, y), std::pow(x, y), arguments(x, y));
    }
    errors.check(std::string("pow over ") + c.what);
  }
}

TEST(MathFunctions, Atan2WithinAnUlpOnTheIntegerGridAndEverywhere) {
  Errors grid;  // angle1024 takes integer vectors; the show's reach a few hundred pixels
  // The grid is 641 by 641 and takes in both axes and the origin, where the angle is zero and the
  // ulp falls back to its floor.
  for (int y = -320; y <= 320; y++)
    for (int x = -320; x <= 320; x++)
      grid.add(math_atan2(y, x), atan2l(y, x), std::atan2(double(y), double(x)), arguments(y, x));
  grid.check("atan2 over integer vectors");
  const Range ranges[] = {{"screen and map offsets", -2000.0, 2000.0, LINEAR},
                          {"far apart magnitudes", 0x1p-200, 0x1p200, LOGARITHMIC}};
  for (const Range& r : ranges) {
    Sampler s;
    Errors errors;
    for (int i = 0; i < SAMPLES; i++) {
      double y = sample(s, r), x = sample(s, r);
      // Logarithmic samples are positive, so the two low bits of i choose the signs: i = 0, 1, 2,
      // 3 give (y, x) as ++, -+, +-, --. That covers the four quadrants evenly.
      if (i & 1) y = -y;
      if (i & 2) x = -x;
      errors.add(math_atan2(y, x), atan2l(y, x), std::atan2(y, x), arguments(y, x));
    }
    errors.check(std::string("atan2 over ") + r.what);
  }
}

TEST(MathFunctions, HypotWithinAnUlp) {
  // At 2^1000 a plain square would overflow and at 2^-1000 it would vanish, though the hypotenuse
  // itself fits a double. The second range therefore requires a method that survives both.
  const Range ranges[] = {{"map offsets", -2000.0, 2000.0, LINEAR},
                          {"any magnitude", 0x1p-1000, 0x1p1000, LOGARITHMIC}};
  for (const Range& r : ranges) {
    Sampler s;
    Errors errors;
    for (int i = 0; i < SAMPLES; i++) {
      const double x = sample(s, r), y = sample(s, r);
      errors.add(math_hypot(x, y), hypotl(x, y), std::hypot(x, y), arguments(x, y));
    }
    errors.check(std::string("hypot over ") + r.what);
  }
}

// Results the C library gives exactly, and its special values. NaN stands for any NaN.
TEST(MathFunctions, ExactAndSpecialValuesAsTheCLibrary) {
  const double inf = INFINITY, nan = NAN;
  struct Unary1 {
    const char* name;
    Unary ours, c_library;
    double x;
  };
  // Rows hold arguments alone; the expected value is whatever the C library returns when the test
  // runs. Unlike the sampled ranges, these must match exactly, with no ulp allowed.
  const Unary1 unary[] = {
      {"sin", math_sin, c_sin, 0.0},   {"sin", math_sin, c_sin, -0.0},    {"sin", math_sin, c_sin, inf},
      {"sin", math_sin, c_sin, nan},   {"sin", math_sin, c_sin, 1e-300},  {"cos", math_cos, c_cos, 0.0},
      {"cos", math_cos, c_cos, -inf},  {"exp", math_exp, c_exp, 0.0},     {"exp", math_exp, c_exp, 1.0},
      {"exp", math_exp, c_exp, 710.0}, {"exp", math_exp, c_exp, -746.0},  {"exp", math_exp, c_exp, inf},
      {"exp", math_exp, c_exp, -inf},  {"exp", math_exp, c_exp, nan},     {"log", math_log, c_log, 1.0},
      {"log", math_log, c_log, 0.0},   {"log", math_log, c_log, -0.0},    {"log", math_log, c_log, -1.0},
      {"log", math_log, c_log, inf},   {"log", math_log, c_log, nan},     {"log", math_log, c_log, 0x1p-1074},
      {"log", math_log, c_log, 2.0},   {"log", math_log, c_log, 16384.0},
  };
  // NaN never equals itself, so two NaNs are matched explicitly. 0.0 == -0.0 holds, so the sign
  // bit is compared too.
  auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
  };
  for (const Unary1& u : unary)
    EXPECT_PRED2(same, u.ours(u.x), u.c_library(u.x)) << u.name << "(" << u.x << ")";

  // a and b are passed in order, so for atan2 a is y and b is x.
  struct Binary {
    const char* name;
    double (*ours)(double, double);
    double (*c_library)(double, double);
    double a, b;
  };
  // Lambdas without captures convert to the function pointers that Binary stores, and settle which
  // overload is meant.
  auto c_pow = [](double x, double y) { return std::pow(x, y); };
  auto c_atan2 = [](double y, double x) { return std::atan2(y, x); };
  auto c_hypot = [](double x, double y) { return std::hypot(x, y); };
  // Some rows have a NaN argument but a plain result: pow(NaN, 0) and pow(1, NaN) are 1, and
  // hypot(inf, NaN) is infinite. hypot(1e300, 1e300) is finite although the squares overflow.
  const Binary binary[] = {
      {"pow", math_pow, c_pow, 2.0, 3.0},
      {"pow", math_pow, c_pow, 10.0, 2.0},
      {"pow", math_pow, c_pow, 2.0, 0.5},
      {"pow", math_pow, c_pow, 2.0, -1074.0},
      {"pow", math_pow, c_pow, 2.0, 1024.0},
      {"pow", math_pow, c_pow, nan, 0.0},
      {"pow", math_pow, c_pow, 1.0, nan},
      {"pow", math_pow, c_pow, -2.0, 3.0},
      {"pow", math_pow, c_pow, -2.0, 2.0},
      {"pow", math_pow, c_pow, -2.0, 0.5},
      {"pow", math_pow, c_pow, 0.0, -1.0},
      {"pow", math_pow, c_pow, -0.0, -3.0},
      {"pow", math_pow, c_pow, -0.0, 3.0},
      {"pow", math_pow, c_pow, 0.0, 2.0},
      {"pow", math_pow, c_pow, -1.0, inf},
      {"pow", math_pow, c_pow, 0.5, inf},
      {"pow", math_pow, c_pow, 0.5, -inf},
      {"pow", math_pow, c_pow, -inf, 3.0},
      {"pow", math_pow, c_pow, -inf, -3.0},
      {"pow", math_pow, c_pow, inf, 0.5},
      {"pow", math_pow, c_pow, 0.5, 0.0},
      {"atan2", math_atan2, c_atan2, 0.0, 1.0},
      {"atan2", math_atan2, c_atan2, 1.0, 0.0},
      {"atan2", math_atan2, c_atan2, 0.0, -1.0},
      {"atan2", math_atan2, c_atan2, -0.0, -1.0},
      {"atan2", math_atan2, c_atan2, -1.0, 0.0},
      {"atan2", math_atan2, c_atan2, 0.0, 0.0},
      {"atan2", math_atan2, c_atan2, -0.0, -0.0},
      {"atan2", math_atan2, c_atan2, 1.0, 1.0},
      {"atan2", math_atan2, c_atan2, inf, -inf},
      {"atan2", math_atan2, c_atan2, -inf, inf},
      {"atan2", math_atan2, c_atan2, 1.0, -inf},
      {"atan2", math_atan2, c_atan2, nan, 1.0},
      {"atan2", math_atan2, c_atan2, 1e300, 1e-300},
      {"atan2", math_atan2, c_atan2, 1e-300, -1e300},
      {"hypot", math_hypot, c_hypot, 3.0, 4.0},
      {"hypot", math_hypot, c_hypot, -5.0, 12.0},
      {"hypot", math_hypot, c_hypot, inf, nan},
      {"hypot", math_hypot, c_hypot, nan, -inf},
      {"hypot", math_hypot, c_hypot, nan, 1.0},
      {"hypot", math_hypot, c_hypot, 1e300, 1e300},
      {"hypot", math_hypot, c_hypot, 0x1p-1074, 0x1p-1074},
      {"hypot", math_hypot, c_hypot, 0.0, -0.0},
  };
  for (const Binary& b : binary)
    EXPECT_PRED2(same, b.ours(b.a, b.b), b.c_library(b.a, b.b)) << b.name << "(" << b.a << ", " << b.b << ")";
  // Past the accurate range sine and cosine are still values of a sine.
  for (double x : {0x1p40, -1e300, 0x1.fffffffffffffp1023}) {
    // A NaN would fail here as well, since it compares false with 1.0.
    EXPECT_LE(std::fabs(math_sin(x)), 1.0) << x;
    EXPECT_LE(std::fabs(math_cos(x)), 1.0) << x;
  }
}

// The tables built from these functions are the ones the C library gives: the functions
// change no entry of them.
TEST(MathFunctions, TheShowsTablesAreTheCLibrarys) {
  // Both tables are built here before the loop reads them.
  build_sine_table_1024();
  build_sine_table_256();
  for (int i = 0; i < SINE_STEPS; i++) {
    const double a = i * 2.0 * 3.14159265358979 * (1.0 / 1024.0);
    // floor(v + 0.5) rounds halves upwards, where lround rounds them away from zero: -2.5 gives -2
    // here and -3 there. The module tables below are compared through lround and llround instead.
    EXPECT_EQ(sine_table_1024[i], int32_t(std::floor(1024.0 * std::sin(a) + 0.5))) << i;
    EXPECT_EQ(sine_table_256[i], int32_t(std::floor(256.0 * std::sin(i * 6.283185307179586 / 1024.0) + 0.5)))
        << i;
  }
  const ModuleTables& t = module_tables();
  const double pi = 3.14159265358979323846;
  // Values carry 16 fraction bits: k = 0 gives 1712 * 65536, and each step divides by the twelfth
  // root of 2, so a twelfth step would halve it. The exponents, down to -11/12, lie in the 2^y
  // range sampled above.
  for (int k = 0; k < 12; k++)
    EXPECT_EQ(t.fine[k], uint32_t(std::llround(1712.0 * 65536.0 * std::pow(2.0, -k / 12.0)))) << k;
  for (int i = 0; i < 128; i++) {
    // The exponent climbs 1/24 per step: i = 18 gives 0.25 + 0.75 = 1, hence 3520.
    EXPECT_EQ(t.cutoff[i], int32_t(std::lround(1760.0 * std::pow(2.0, 0.25 + i / 24.0)))) << i;
    // Starts at 65536, which is 1.0 with 16 fraction bits, and falls. At i = 127 the exponent is
    // about -1.19, inside the 10^y range sampled above.
    EXPECT_EQ(t.damping[i], int32_t(std::lround(65536.0 * std::pow(10.0, -24.0 * i / 2560.0)))) << i;
  }
  for (int i = 0; i < 64; i++) {
    // Both tables hold one period in 64 steps and differ in height: at i = 16 the sine is 1,
    // giving 127 here and 64 in the extended table.
    EXPECT_EQ(t.sine_classic[i], int32_t(std::lround(127.0 * std::sin(2.0 * pi * i / 64.0)))) << i;
    EXPECT_EQ(t.sine_extended[i], int32_t(std::lround(64.0 * std::sin(2.0 * pi * i / 64.0)))) << i;
  }
  // Every zoom the keyframes reach back from its logarithm, as the C library's would.
  for (int z = 1; z <= 16384; z++)
    EXPECT_EQ(std::floor(math_exp(math_log(z)) + 0.5), std::floor(std::exp(std::log(z)) + 0.5)) << z;
}

}  // namespace
