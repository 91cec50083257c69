// The show's elementary functions. The C libraries of the builds (glibc natively, musl in
// the WebAssembly build) differ in the last bit of sin, exp, pow... for some inputs, and a last
// bit that moves a coordinate across a pixel edge changes a frame; these are the same code, so
// the same bits, everywhere. They use only IEEE double additions, multiplications, divisions
// and square roots, so they need floating-point contraction off (-ffp-contract=off) and no
// fast-math. sqrt, floor, trunc, fmod and the rounding functions are exact in every C library
// and stay the C library's.
//
// Accuracy: within one unit in the last place of the true value (most results are the
// correctly rounded one) for every finite argument, except math_sin and math_cos beyond
// |x| = 2^28, where the argument reduction runs out of bits of pi (they stay within [-1, 1]).
// Special values follow the C library's rules (NaN in, NaN out; pow(x, 0) = 1; log(0) = -inf;
// atan2 of signed zeros and infinities).
#pragma once

double math_sin(double x);
double math_cos(double x);
double math_exp(double x);
double math_log(double x);  // natural logarithm
double math_pow(double x, double y);
double math_atan2(double y, double x);  // the angle of (x, y), -pi..pi
double math_hypot(double x, double y);  // sqrt(x * x + y * y) without intermediate overflow
