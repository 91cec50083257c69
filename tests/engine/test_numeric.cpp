// Numeric helpers: the sine tables' telling entries, the generator, the hash, angles and roots.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/numeric.h"

namespace {

// One index serves both tables: each has 1024 entries to the turn, and they differ in amplitude,
// 1024 against 256.
struct SineRow {
  int i;
  int32_t big;    // sine_table_1024
  int32_t small;  // sine_table_256
};

TEST(Numeric, SineTablesTellingEntries) {
  build_sine_table_1024();
  build_sine_table_256();
  // Entries are rounded to nearest, not cut: 1024 * sin of 2/1024 turn is 12.57, stored as 13.
  const SineRow rows[] = {{0, 0, 0},         {1, 6, 2},          {2, 13, 3},
                          {128, 724, 181},   {256, 1024, 256},   {512, 0, 0},
                          {640, -724, -181}, {768, -1024, -256}, {1023, -6, -2}};
  for (const SineRow& r : rows) {
    EXPECT_EQ(sine_table_1024[r.i], r.big) << r.i;
    EXPECT_EQ(sine_table_256[r.i], r.small) << r.i;
  }
  // Angles outside 0..1023 wrap, negative ones too, and the results have amplitude 256.
  EXPECT_EQ(sin1024(-1), -2);
  EXPECT_EQ(sin1024(1023), -2);
  EXPECT_EQ(cos1024(768), sin1024(0));
  EXPECT_EQ(cos1024(0), 256);
  EXPECT_EQ(sin1024(256 + 1024 * 5), 256);
}

TEST(Numeric, TablesAreBuiltOnce) {
  // Makes the later call surely a repeat, whichever tests ran before.
  build_sine_table_256();
  sine_table_256[3] = 99;  // a second build must not overwrite the table
  build_sine_table_256();
  EXPECT_EQ(sine_table_256[3], 99);
  sine_table_256[3] = 3;
}

// Seed 0 becomes 1, because xorshift never leaves state 0. From 1, the shifts give 8193, then 8193
// ^ 262176 = 270369.
TEST(Numeric, XorshiftFromStateOne) {
  EXPECT_EQ(seed_random(0), 1u);
  EXPECT_EQ(next_xorshift(), 270369u);
  EXPECT_EQ(next_xorshift(), 67634689u);
  EXPECT_EQ(next_xorshift(), 2647435461u);
  EXPECT_EQ(seed_random(1), 1u);
  EXPECT_EQ(next_xorshift(), 270369u);
  // Both ends are inclusive, so equal ends leave a single value.
  for (int i = 0; i < 100; i++) EXPECT_EQ(random_range(5, 5), 5);
  for (int i = 0; i < 1000; i++) {
    int32_t r = random_range(-3, 4);
    EXPECT_GE(r, -3);
    EXPECT_LE(r, 4);
  }
}

// Swapping the arguments must change the hash.
TEST(Numeric, Hash32) {
  EXPECT_EQ(hash32(0, 0), 0x999CFD99u);
  EXPECT_EQ(hash32(1, 0), 0x6B534F44u);
  EXPECT_EQ(hash32(0, 1), 0xF4015B2Cu);
}

// Takes y first and gives 0..1023: straight down the y axis is 768, not -256.
TEST(Numeric, Angle1024) {
  struct Row {
    int32_t y, x, angle;
  } rows[] = {{0, 1, 0}, {1, 0, 256}, {0, -1, 512}, {-1, 0, 768}, {1, 1, 128}, {-1, -1, 640}, {0, 0, 0}};
  for (const Row& r : rows) EXPECT_EQ(angle1024(r.y, r.x), r.angle) << r.y << "," << r.x;
}

// The root is rounded down, and negative input gives 0.
TEST(Numeric, Isqrt) {
  struct Row {
    int32_t n, root;
  } rows[] = {{0, 0}, {-7, 0}, {1, 1}, {15, 3}, {16, 4}, {2147483647, 46340}, {46340 * 46340, 46340}};
  for (const Row& r : rows) EXPECT_EQ(isqrt(r.n), r.root) << r.n;
  uint32_t s = 12345;
  for (int i = 0; i < 20000; i++) {
    s = s * 1103515245u + 12345u;
    int32_t n = (int32_t)(s >> 1);
    // Dropping a bit keeps n non-negative. The 64-bit r matters because 46341 squared exceeds the
    // int32_t range.
    int64_t r = isqrt(n);
    ASSERT_LE(r * r, n);
    ASSERT_GT((r + 1) * (r + 1), n);
  }
}

}  // namespace
