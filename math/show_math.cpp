// The show's elementary functions (math/show_math.h): argument reduction by parts of a
// constant split so that the products are exact, then a short polynomial, with the rounding
// errors of the reduction carried as a second, small double (a "double-double") and added
// back where they matter. Polynomials are the Taylor series, long enough that their
// truncation is far below half an ulp on the reduced ranges.
#include "math/show_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__FAST_MATH__)
#error "math/show_math.cpp relies on exact IEEE arithmetic: build it without fast-math"
#endif

// The small exact-arithmetic helpers are inlined into every kernel: calls would cost more than
// their few operations.
#define ALWAYS_INLINE [[gnu::always_inline]] inline

namespace {

constexpr double INF = __builtin_inf();
constexpr double NAN_VALUE = __builtin_nan("");

// pi and friends as a double and the rest.
constexpr double PI_HI = 0x1.921fb54442d18p+1, PI_LO = 0x1.1a62633145c07p-53;
constexpr double PIO2_HI = 0x1.921fb54442d18p+0, PIO2_LO = 0x1.1a62633145c07p-54;
constexpr double PIO4_HI = 0x1.921fb54442d18p-1, PIO4_LO = 0x1.1a62633145c07p-55;
constexpr double INV_PIO2 = 0x1.45f306dc9c883p-1;
// pi/2 in five parts of 24 bits and a 53-bit rest: k times a part is exact for |k| < 2^29.
constexpr double PIO2_PARTS[6] = {0x1.921fb6p+0, -0x1.777a5cp-25, -0x1.ee59dap-50,
                                  0x1.98a2ep-77, 0x1.b839a2p-104, 0x1.48127044533e6p-130};
// The rest after the first two parts, to 53 bits, for the short reduction.
constexpr double PIO2_REST2 = -0x1.ee59d9cceba40p-50;
// ln 2 with 32 significant bits, so that k ln 2 is exact for |k| < 2^21, and the rest.
constexpr double LN2_HI = 0x1.62e42ffp-1, LN2_LO = -0x1.718432a1b0e26p-35;
constexpr double INV_LN2 = 0x1.71547652b82fep+0;
constexpr double SQRT2 = 0x1.6a09e667f3bcdp+0;
// Beyond these exp overflows to infinity or underflows to 0.
constexpr double EXP_OVERFLOW = 0x1.62e42fefa39efp+9;    // 709.78...
constexpr double EXP_UNDERFLOW = -0x1.74910d52d3051p+9;  // -745.13...

struct Pair {
  double hi, lo;
};

ALWAYS_INLINE uint64_t bits_of(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

ALWAYS_INLINE double from_bits(uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

ALWAYS_INLINE bool is_nan(double x) { return x != x; }
ALWAYS_INLINE bool is_inf(double x) { return x == INF || x == -INF; }
ALWAYS_INLINE double abs_of(double x) { return from_bits(bits_of(x) & ~(uint64_t(1) << 63)); }
ALWAYS_INLINE bool sign_of(double x) { return bits_of(x) >> 63; }

// 2^k for a normal exponent, -1022..1023.
double power_of_two(int k) { return from_bits(uint64_t(k + 1023) << 52); }

// x * 2^n, exact unless the result overflows or is subnormal.
double scale(double x, int n) {
  while (n > 1000) {
    x *= power_of_two(1000);
    n -= 1000;
  }
  while (n < -1000) {
    x *= power_of_two(-1000);
    n += 1000;
  }
  return x * power_of_two(n);
}

// The binary exponent of a finite non-zero x: |x| in [2^e, 2^(e+1)).
int exponent_of(double x) {
  int biased = int((bits_of(x) >> 52) & 0x7FF);
  if (biased != 0) return biased - 1023;
  return exponent_of(x * 0x1p54) - 54;  // subnormal
}

// a + b exactly, as the rounded sum and its error.
ALWAYS_INLINE Pair two_sum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b| (or a is 0).
ALWAYS_INLINE Pair fast_two_sum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly (no overflow), by splitting each factor into two 26-bit halves.
ALWAYS_INLINE Pair two_product(double a, double b) {
  constexpr double SPLIT = 134217729.0;  // 2^27 + 1
  double ta = SPLIT * a, tb = SPLIT * b;
  double ah = ta - (ta - a), al = a - ah;
  double bh = tb - (tb - b), bl = b - bh;
  double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// ---- sine and cosine ----

// sin(x + y) for |x| up to about pi/4 and |y| tiny against x: x + x^3 S(x^2) with the
// reduction's rest y added to first order.
double sin_kernel(double x, double y) {
  // The Taylor series to x^17; the next term is below 2^-63 of the result.
  constexpr double S1 = -1.0 / 6, S2 = 1.0 / 120, S3 = -1.0 / 5040, S4 = 1.0 / 362880, S5 = -1.0 / 39916800,
                   S6 = 1.0 / 6227020800, S7 = -1.0 / 1307674368000, S8 = 1.0 / 355687428096000;
  double z = x * x, v = z * x;
  double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * (S6 + z * (S7 + z * S8)))));
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y), same ranges: 1 - x^2/2 is rounded once and its rounding error added back.
double cos_kernel(double x, double y) {
  // The Taylor series to x^18; the next term is below 2^-66.
  constexpr double C1 = 1.0 / 24, C2 = -1.0 / 720, C3 = 1.0 / 40320, C4 = -1.0 / 3628800,
                   C5 = 1.0 / 479001600, C6 = -1.0 / 87178291200, C7 = 1.0 / 20922789888000,
                   C8 = -1.0 / 6402373705728000;
  double z = x * x;
  double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * (C6 + z * (C7 + z * C8)))))));
  double hz = 0.5 * z, w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// Out of line, so that the compiler cannot compute it for every argument.
[[gnu::noinline]] double remainder_of_huge(double x) { return std::fmod(x, 2.0 * PI_HI); }

// x - k pi/2 as hi + lo with |hi| <= about pi/4; returns k mod 4.
ALWAYS_INLINE int reduce_quarter_turns(double x, Pair* r) {
  if (abs_of(x) <= PIO4_HI) {
    *r = {x, 0.0};
    return 0;
  }
  // Past 2^28 the parts of pi/2 are not enough: an exact remainder by the double nearest
  // 2 pi keeps the result a sine of something, if not of x.
  if (abs_of(x) > 0x1p28) x = remainder_of_huge(x);
  // k = x 2/pi rounded to the nearest integer, by adding and taking away 1.5 2^52.
  constexpr double ROUNDER = 0x1.8p52;
  double k = (x * INV_PIO2 + ROUNDER) - ROUNDER;
  double s = x - k * PIO2_PARTS[0];  // exact: k pi/2 is within a factor 2 of x
  int quarter = int(int64_t(k) & 3);
  // pi/2 to 101 bits is enough unless x is very near a multiple of it or very large.
  if (abs_of(k) < 0x1p20) {
    Pair t = two_sum(s, -k * PIO2_PARTS[1]);
    Pair q = fast_two_sum(t.hi, t.lo - k * PIO2_REST2);
    if (abs_of(q.hi) > 0x1p-16) {
      *r = q;
      return quarter;
    }
  }
  double lo = 0.0;
  for (int i = 1; i < 5; i++) {
    Pair t = two_sum(s, -k * PIO2_PARTS[i]);
    s = t.hi;
    lo += t.lo;
  }
  lo -= k * PIO2_PARTS[5];
  *r = fast_two_sum(s, lo);
  return quarter;
}

// ---- exponential ----

// 1/6 and 2/3 as a double and the rest.
constexpr double SIXTH_HI = 0x1.5555555555555p-3, SIXTH_LO = 0x1.5555555555555p-57;
constexpr double TWO_THIRDS_HI = 0x1.5555555555555p-1, TWO_THIRDS_LO = 0x1.5555555555555p-55;

// a * (c_hi + c_lo) for a = a_hi + a_lo, as a double-double.
ALWAYS_INLINE Pair product_pair(double a_hi, double a_lo, double c_hi, double c_lo) {
  Pair p = two_product(a_hi, c_hi);
  return {p.hi, p.lo + (a_hi * c_lo + a_lo * c_hi)};
}

// exp(hi + lo) for |lo| at most an ulp of hi. After x = k ln 2 + r, |r| <= ln 2 / 2,
// exp(r) = 1 + r + r^2/2 + r^3/6 + r^4 Q(r): the first four terms are summed as
// double-doubles and only the small r^4 Q(r) in plain doubles, so the result is rounded
// once, from about 2^-60 of the true value.
double exp_pair(double hi_in, double lo_in) {
  if (is_nan(hi_in)) return hi_in;
  if (hi_in > EXP_OVERFLOW) return INF;
  if (hi_in < EXP_UNDERFLOW) return 0.0;
  double k = std::floor(hi_in * INV_LN2 + 0.5);
  Pair r = fast_two_sum(hi_in - k * LN2_HI, lo_in - k * LN2_LO);  // the first difference is exact
  // Q(r) = 1/4! + r/5! + ... + r^11/15!; the next term is below 2^-70.
  constexpr double Q[12] = {1.0 / 24,        1.0 / 120,        1.0 / 720,         1.0 / 5040,
                            1.0 / 40320,     1.0 / 362880,     1.0 / 3628800,     1.0 / 39916800,
                            1.0 / 479001600, 1.0 / 6227020800, 1.0 / 87178291200, 1.0 / 1307674368000};
  double q = Q[11];
  for (int i = 10; i >= 0; i--) q = Q[i] + r.hi * q;
  Pair square = two_product(r.hi, r.hi);
  square.lo += 2.0 * r.hi * r.lo;
  Pair cube = two_product(square.hi, r.hi);
  cube.lo += square.lo * r.hi + square.hi * r.lo;
  Pair third = product_pair(cube.hi, cube.lo, SIXTH_HI, SIXTH_LO);
  double rest = square.hi * square.hi * q;
  Pair a = fast_two_sum(1.0, r.hi);
  Pair b = fast_two_sum(a.hi, 0.5 * square.hi);
  Pair c = fast_two_sum(b.hi, third.hi);
  double y = c.hi + (c.lo + (b.lo + (a.lo + (r.lo + 0.5 * square.lo + third.lo + rest))));
  int n = int(k);
  if (n > 1023) return (y * 2.0) * power_of_two(n - 1);
  if (n < -1021) return (y * power_of_two(n + 54)) * 0x1p-54;  // one rounding into the subnormals
  return y * power_of_two(n);
}

// ---- logarithm ----

// x > 0 finite as 2^e (1 + f) with 1 + f in [sqrt(1/2), sqrt(2)); f is exact.
double split_for_log(double x, int* e) {
  int shift = 0;
  if (x < 0x1p-1022) {  // subnormal
    x *= 0x1p54;
    shift = -54;
  }
  uint64_t b = bits_of(x);
  int exponent = int(b >> 52) - 1023;
  double m = from_bits((b & ((uint64_t(1) << 52) - 1)) | (uint64_t(1023) << 52));  // [1, 2)
  if (m > SQRT2) {
    m *= 0.5;
    exponent += 1;
  }
  *e = exponent + shift;
  return m - 1.0;  // exact for m in [1/2, 2]
}

// log(x) as hi + lo, within about 2^-63 relative, for x > 0 finite. log(1 + f) is
// 2 atanh(s) = 2s + 2s^3/3 + s^5 (2/5 + 2s^2/7 + ...) with s = f / (2 + f), |s| <= 0.1716:
// s and the first two terms as double-doubles, the rest, below 2^-13 of the whole, in doubles.
Pair log_pair(double x) {
  int e;
  double f = split_for_log(x, &e);
  Pair t = fast_two_sum(2.0, f);
  double s = f / t.hi;
  Pair st = two_product(s, t.hi);
  double s_lo = (((f - st.hi) - st.lo) - s * t.lo) / t.hi;
  Pair square = two_product(s, s);
  square.lo += 2.0 * s * s_lo;
  Pair cube = two_product(square.hi, s);
  cube.lo += square.lo * s + square.hi * s_lo;
  Pair third = product_pair(cube.hi, cube.lo, TWO_THIRDS_HI, TWO_THIRDS_LO);
  // 2/5 + 2z/7 + ... + 2z^9/23, z = s^2 <= 0.0295; the next term is below 2^-70 of the whole.
  constexpr double L[10] = {2.0 / 5,  2.0 / 7,  2.0 / 9,  2.0 / 11, 2.0 / 13,
                            2.0 / 15, 2.0 / 17, 2.0 / 19, 2.0 / 21, 2.0 / 23};
  double z = square.hi;
  double l = L[9];
  for (int i = 8; i >= 0; i--) l = L[i] + z * l;
  double rest = cube.hi * z * l;
  double de = e;
  Pair a = two_sum(de * LN2_HI, 2.0 * s);  // the product is exact
  Pair b = two_sum(a.hi, third.hi);
  double lo = a.lo + b.lo + (de * LN2_LO + (2.0 * s_lo + third.lo + rest));
  return fast_two_sum(b.hi, lo);
}

// ---- arc tangent ----

// The arc tangent's series: (-1)^n / (2n + 1) for n = 1..22, enough for |u| <= 0.4375.
constexpr int ATAN_TERMS = 22;
struct AtanSeries {
  double c[ATAN_TERMS];
  constexpr AtanSeries() : c() {
    for (int n = 1; n <= ATAN_TERMS; n++) c[n - 1] = (n % 2 ? -1.0 : 1.0) / (2 * n + 1);
  }
};
constexpr AtanSeries ATAN_SERIES_TABLE;
constexpr const double* ATAN_SERIES = ATAN_SERIES_TABLE.c;

// atan(t + t_lo) for t >= 0 finite, |t_lo| at most an ulp of t, as hi + lo. t is moved
// near 0 by atan(t) = atan(c) + atan((t - c) / (1 + t c)) with c = 1/2, 1, 3/2 or infinity;
// the reduced argument u is carried to double-double.
Pair atan_pair(double t, double t_lo) {
  constexpr double ATAN_HI[4] = {0x1.dac670561bb4fp-2, PIO4_HI, 0x1.f730bd281f69bp-1, PIO2_HI};
  constexpr double ATAN_LO[4] = {0x1.a2b7f222f65e2p-56, PIO4_LO, 0x1.007887af0cbbdp-56, PIO2_LO};
  int id;
  double u, u_lo = 0.0;
  // u = n / d with n exact and d as d_hi + d_lo: u_lo = (n - u d) / d.
  auto divide = [&u, &u_lo](double n, Pair d) {
    u = n / d.hi;
    Pair p = two_product(u, d.hi);
    u_lo = (((n - p.hi) - p.lo) - u * d.lo) / d.hi;
  };
  if (t < 0.4375) {
    id = -1;
    u = t;
  } else if (t < 0.6875) {
    id = 0;
    divide(2.0 * t - 1.0, fast_two_sum(2.0, t));
  } else if (t < 1.1875) {
    id = 1;
    divide(t - 1.0, two_sum(t, 1.0));
  } else if (t < 2.4375) {
    id = 2;
    Pair p = two_product(1.5, t);
    Pair d = fast_two_sum(p.hi, 1.0);
    divide(t - 1.5, Pair{d.hi, d.lo + p.lo});
  } else {
    id = 3;
    divide(-1.0, Pair{t, 0.0});
  }
  // atan(u) = u + u q with q = -u^2/3 + u^4/5 - ..., |u| <= 0.4375.
  double z = u * u;
  double q = 0.0;
  for (int n = ATAN_TERMS; n >= 1; n--) q = z * (ATAN_SERIES[n - 1] + q);
  double correction = u_lo / (1.0 + z) + t_lo / (1.0 + t * t);
  if (id < 0) return fast_two_sum(u, u * q + correction);
  Pair s = two_sum(ATAN_HI[id], u);
  return fast_two_sum(s.hi, s.lo + (u * q + (ATAN_LO[id] + correction)));
}

}  // namespace

double math_sin(double x) {
  if (is_nan(x) || is_inf(x)) return NAN_VALUE;
  Pair r;
  switch (reduce_quarter_turns(x, &r)) {
    case 0:
      return sin_kernel(r.hi, r.lo);
    case 1:
      return cos_kernel(r.hi, r.lo);
    case 2:
      return -sin_kernel(r.hi, r.lo);
    default:
      return -cos_kernel(r.hi, r.lo);
  }
}

double math_cos(double x) {
  if (is_nan(x) || is_inf(x)) return NAN_VALUE;
  Pair r;
  switch (reduce_quarter_turns(x, &r)) {
    case 0:
      return cos_kernel(r.hi, r.lo);
    case 1:
      return -sin_kernel(r.hi, r.lo);
    case 2:
      return -cos_kernel(r.hi, r.lo);
    default:
      return sin_kernel(r.hi, r.lo);
  }
}

double math_exp(double x) { return exp_pair(x, 0.0); }

double math_log(double x) {
  if (is_nan(x)) return x;
  if (x < 0.0) return NAN_VALUE;
  if (x == 0.0) return -INF;
  if (x == INF) return x;
  return log_pair(x).hi;
}

double math_pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (is_nan(x) || is_nan(y)) return x + y;
  const bool y_integer = !is_inf(y) && std::floor(y) == y;
  const bool y_odd = y_integer && abs_of(y) < 0x1p53 && std::fmod(y, 2.0) != 0.0;
  if (is_inf(y)) {
    double ax = abs_of(x);
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0.0) ? INF : 0.0;
  }
  if (x == 0.0 || is_inf(x)) {
    // 0^y and inf^y, with the sign of x kept for odd integer y.
    bool big = (x == 0.0) == (y < 0.0);
    double magnitude = big ? INF : 0.0;
    return y_odd && sign_of(x) ? -magnitude : magnitude;
  }
  double sign = 1.0;
  if (x < 0.0) {
    if (!y_integer) return NAN_VALUE;
    if (y_odd) sign = -1.0;
    x = -x;
  }
  // x^y = exp(y log x), with y log x carried to double-double.
  Pair l = log_pair(x);
  Pair p = two_product(y, l.hi);
  if (p.hi > EXP_OVERFLOW + 1.0) return sign * INF;
  if (p.hi < EXP_UNDERFLOW - 1.0) return sign * 0.0;
  Pair yl = fast_two_sum(p.hi, p.lo + y * l.lo);
  return sign * exp_pair(yl.hi, yl.lo);
}

double math_atan2(double y, double x) {
  if (is_nan(x) || is_nan(y)) return x + y;
  const bool negative_y = sign_of(y), negative_x = sign_of(x);
  double ay = abs_of(y), ax = abs_of(x);
  double angle;  // of (ax, ay) or (x, ay): 0..pi
  if (ay == 0.0) {
    angle = negative_x ? PI_HI : 0.0;
  } else if (ax == 0.0 || (is_inf(ay) && !is_inf(ax))) {
    angle = PIO2_HI;
  } else if (is_inf(ax)) {
    if (is_inf(ay))
      angle = negative_x ? 3.0 * PIO4_HI : PIO4_HI;
    else
      angle = negative_x ? PI_HI : 0.0;
  } else {
    int ey = exponent_of(ay), ex = exponent_of(ax);
    if (ey - ex > 60) {
      angle = PIO2_HI;  // pi/2 -+ x/y, below half an ulp of pi/2
    } else if (ex - ey > 60) {
      angle = negative_x ? PI_HI : ay / ax;
    } else {
      // Scaled so that ax is near 1 (exact), t = ay / ax carried to double-double.
      ax = scale(ax, -ex);
      ay = scale(ay, -ex);
      double t = ay / ax;
      Pair p = two_product(t, ax);
      double t_lo = ((ay - p.hi) - p.lo) / ax;
      Pair a = atan_pair(t, t_lo);
      if (negative_x) {
        Pair d = two_sum(PI_HI, -a.hi);
        angle = d.hi + (d.lo + (PI_LO - a.lo));
      } else {
        angle = a.hi;
      }
    }
  }
  return negative_y ? -angle : angle;
}

double math_hypot(double x, double y) {
  double a = abs_of(x), b = abs_of(y);
  if (is_inf(a) || is_inf(b)) return INF;
  if (is_nan(a) || is_nan(b)) return a + b;
  if (a < b) {
    double t = a;
    a = b;
    b = t;
  }
  if (b == 0.0) return a;
  int ea = exponent_of(a), eb = exponent_of(b);
  if (ea - eb > 54) return a + b;
  // With a in [1, 2): a^2 + b^2 exactly as a double-double, its square root corrected once.
  a = scale(a, -ea);
  b = scale(b, -ea);
  Pair aa = two_product(a, a), bb = two_product(b, b);
  Pair s = two_sum(aa.hi, bb.hi);
  Pair sum = fast_two_sum(s.hi, s.lo + aa.lo + bb.lo);
  double h = std::sqrt(sum.hi);
  Pair hh = two_product(h, h);
  double correction = (((sum.hi - hh.hi) - hh.lo) + sum.lo) / (2.0 * h);
  return scale(h + correction, ea);
}
