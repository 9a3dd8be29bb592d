// FastTanh: exact limits, odd symmetry and its error against tanh.
#include "engine/filter/FastTanh.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace vlm::dsp;

TEST(FastTanh, IsExactlyOneBeyondTheLimitsAndZeroAtZero) {
  // Inputs beyond ±9.2 return exactly ±1, including huge and infinite ones. The very next double
  // past 9.2 is already clamped.
  EXPECT_EQ(FastTanh(9.3), 1.0);
  EXPECT_EQ(FastTanh(-9.3), -1.0);
  EXPECT_EQ(FastTanh(1e300), 1.0);
  EXPECT_EQ(FastTanh(-INFINITY), -1.0);
  EXPECT_EQ(FastTanh(std::nextafter(9.2, 10.0)), 1.0);
  EXPECT_EQ(FastTanh(std::nextafter(-9.2, -10.0)), -1.0);
  EXPECT_EQ(FastTanh(0.0), 0.0);
  // At the limits the rational form itself is within rounding of +-1.
  EXPECT_NEAR(FastTanh(9.2), 1.0, 1e-7);
  EXPECT_NEAR(FastTanh(-9.2), -1.0, 1e-7);
}

TEST(FastTanh, StaysCloseToTanhAndIsOdd) {
  double worst = 0.0;
  // The loop checks 1,840,001 points over −9.2..9.2. Odd symmetry is checked exactly at each
  // point, and the result never exceeds 1 in size.
  for (int i = -920000; i <= 920000; ++i) {
    const double x = i * 1e-5;
    const double y = FastTanh(x);
    worst = std::max(worst, std::fabs(y - std::tanh(x)));
    ASSERT_EQ(FastTanh(-x), -y) << x;
    ASSERT_LE(std::fabs(y), 1.0) << x;
  }
  EXPECT_LT(worst, 2.5e-8); // the largest error sits at the limits
}

TEST(FastTanh, PairGivesTheScalarResultsBitForBit) {
  const double xs[] = {0.0,  -0.0, 1e-300, 0.3, -0.7,   1.0,      2.5,
                       -4.0, 9.2,  -9.2,   9.3, -1e300, INFINITY, -INFINITY};
  for (double a : xs)
    for (double b : xs) {
      double ya, yb;
      FastTanhPair(a, b, ya, yb);
      ASSERT_EQ(ya, FastTanh(a)) << a;
      ASSERT_EQ(yb, FastTanh(b)) << b;
      // signbit is checked because 0.0 and −0.0 compare equal. The pair must keep the sign of a
      // zero input as the scalar form does.
      ASSERT_EQ(std::signbit(ya), std::signbit(FastTanh(a))) << a;
    }
  for (int i = -100000; i <= 100000; ++i) {
    double ya, yb;
    // The two lanes get different inputs at different steps, so results that are swapped or mixed
    // between the lanes would show.
    FastTanhPair(i * 1e-4, i * -3.3e-5, ya, yb);
    ASSERT_EQ(ya, FastTanh(i * 1e-4)) << i;
    ASSERT_EQ(yb, FastTanh(i * -3.3e-5)) << i;
  }
}
