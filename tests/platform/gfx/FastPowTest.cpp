/*
 * Checks powNonNegative and powSigned against std::pow over a geometric sweep of inputs and
 * several exponents, with a relative tolerance of 1e-6, and pins the edge cases: zero, one,
 * subnormal input flushed to zero, infinity, overflow to infinity, NaN and a zero exponent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/gfx/FastPow.h"

namespace vidlark::gfx::detail {
namespace {

TEST(FastPowTest, FollowsStdPowAcrossTheRange) {
  // Gamma steps and transfer curves: exponents below and above 1, across values from near black to far above
  // white, both signs.
  for (const float e : {0.9f, 0.5f, 1.8f, 2.2f, 1.0f / 2.4f, 1.0f, 3.0f}) {
    // Multiplying by 1.0137 from 1e-30 to 1e6 gives about 6,100 inputs per exponent, evenly spaced
    // in log scale.
    for (float x = 1e-30f; x < 1e6f; x *= 1.0137f) {
      const float expected = std::pow(x, e);
      // Subnormal results are skipped because the tolerance is relative; EdgeValues pins that
      // range instead, where 1e-40 gives 0.
      if (expected < std::numeric_limits<float>::min())
        continue;
      ASSERT_NEAR(powNonNegative(x, e), expected, 1e-6f * expected) << x << " ^ " << e;
      // powSigned must be odd-symmetric, so -x gives exactly minus the result for x.
      ASSERT_NEAR(powSigned(-x, e), -expected, 1e-6f * expected) << -x << " ^ " << e;
    }
  }
}

TEST(FastPowTest, EdgeValues) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, e, expected;
  };
  for (const Case& c : {Case{0, 0.9f, 0}, Case{1, 0.9f, 1}, Case{1, 5, 1}, Case{2, 10, 1024}, Case{0.25f, 0.5f, 0.5f},
                        Case{1e-40f, 0.9f, 0}, Case{inf, 0.9f, inf}, Case{0.3f, 0, 1}, Case{1e30f, 2, inf}}) {
    EXPECT_FLOAT_EQ(powNonNegative(c.x, c.e), c.expected) << c.x << " ^ " << c.e;
  }
  EXPECT_TRUE(std::isnan(powNonNegative(std::numeric_limits<float>::quiet_NaN(), 0.9f)));
  EXPECT_FLOAT_EQ(powSigned(-0.25f, 0.5f), -0.5f);
}

}  // namespace
}  // namespace vidlark::gfx::detail
