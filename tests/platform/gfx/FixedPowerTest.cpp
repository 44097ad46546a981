#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/gfx/FixedPower.h"
#include "platform/gfx/Simd.h"

namespace vidlark::gfx::detail {
namespace {

// Every value raised both ways: one by one, and as a run (eight at a time where the processor can).
std::vector<float> raised(const FixedPower& power, const std::vector<float>& xs, bool baseline) {
  std::optional<ScopedBaselineLoops> hold;
  if (baseline)
    hold.emplace();
  std::vector<float> out = xs;
  power.applyInPlace(out.data(), static_cast<int>(out.size()));
  return out;
}

TEST(FixedPowerTest, FollowsStdPowAcrossTheRangeInBothLoops) {
  // Gamma steps below and above 1, a negative one and a large one (which the polynomial does not fit), over values
  // from far below black to far above white, both signs; exact zeros between them so runs mix the two paths.
  std::vector<float> xs;
  for (float x = 1e-30f; x < 1e6f; x *= 1.0137f) {
    xs.push_back(x);
    xs.push_back(-x);
    if (xs.size() % 7 == 0)
      xs.push_back(0);
  }
  // Colour values side by side with ones far above and below them, so that runs mix lanes of every kind.
  for (float x = 1e-6f; x < 4; x *= 1.09f) {
    xs.push_back(x);
    xs.push_back(x * 1e-4f);
    xs.push_back(x * 64);
    xs.push_back(0);
    xs.push_back(-x);
  }
  for (const float e : {0.9f, 0.5f, 1.0f / 2.2f, 2.2f, 3.0f, 1.0f, -1.0f, 12.0f}) {
    const FixedPower power(e);
    EXPECT_EQ(power.fitted(), e != 12.0f) << e;
    for (const bool baseline : {false, true}) {
      const std::vector<float> out = raised(power, xs, baseline);
      for (std::size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i];
        const double expected = std::copysign(std::pow(std::abs(x), double(e)), x);
        if (x == 0) {
          ASSERT_EQ(out[i], 0.0f) << "0 ^ " << e;
          continue;
        }
        if (std::abs(expected) < std::numeric_limits<float>::min() ||
            std::abs(expected) > std::numeric_limits<float>::max())
          continue;
        ASSERT_NEAR(out[i], expected, 1e-5 * std::abs(expected)) << x << " ^ " << e << (baseline ? " (baseline)" : "");
        if (baseline) {
          ASSERT_EQ(out[i], power(xs[i])) << x << " ^ " << e << ": one by one and as a run differ";
        }
      }
    }
  }
}

TEST(FixedPowerTest, EdgeValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, e, expected;
  };
  for (const Case& c : {Case{1, 0.9f, 1}, Case{2, 10, 1024}, Case{0.25f, 0.5f, 0.5f}, Case{-0.25f, 0.5f, -0.5f},
                        Case{1e-40f, 0.9f, 0}, Case{inf, 0.9f, inf}, Case{inf, -1, 0}, Case{1e30f, 2, inf},
                        Case{0.3f, 0, 1}, Case{0, 0, 1}, Case{nan, 0, 1}}) {
    const FixedPower power(c.e);
    // A run of eight of the same value, so that the wide loop sees it too.
    for (const bool baseline : {false, true}) {
      for (const float v : raised(power, std::vector<float>(8, c.x), baseline))
        EXPECT_FLOAT_EQ(v, c.expected) << c.x << " ^ " << c.e << (baseline ? " (baseline)" : "");
    }
  }
  for (const float v : raised(FixedPower(0.9f), std::vector<float>(8, nan), false))
    EXPECT_TRUE(std::isnan(v));
}

}  // namespace
}  // namespace vidlark::gfx::detail
