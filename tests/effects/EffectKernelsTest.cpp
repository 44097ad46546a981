#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "effects/EffectKernels.h"
#include "effects/EffectTime.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Unavailable.h"
#include "tests/effects/EffectTestPictures.h"

namespace vidlark::effects {
namespace {

using testing::coordinatePicture;

constexpr int kW = 128, kH = 64;

struct WarpCase {
  std::string name;
  const std::optional<gfx::WarpKernel>& (*kernel)();
  gfx::RoiCallback roi;
  std::vector<double> arguments;
  // Where the destination pixel centre (x, y) samples the source.
  std::function<gfx::Point(double x, double y)> source;
};

std::vector<WarpCase> warpCases() {
  return {
      {"oldTVWave",
       oldTVWaveKernel,
       oldTVWaveRegionOfInterest,
       {14, 0.07, 1.3},
       [](double x, double y) {
         return gfx::Point{x + 14 * std::sin(y * 0.07 + 1.3), y};
       }},
      {"vhsWave",
       vhsWaveKernel,
       vhsWaveRegionOfInterest,
       {18, 0.05, 0.4, 8, 0.22, 2.5},
       [](double x, double y) {
         return gfx::Point{x + 18 * std::sin(y * 0.05 + 0.4) + 8 * std::sin(y * 0.22 + 2.5), y};
       }},
      {"dreamRipple",
       dreamRippleKernel,
       dreamRippleRegionOfInterest(6),
       {6, 3.7},
       [](double x, double y) {
         return gfx::Point{x + 6 * std::sin(y * 0.015 + 3.7 * 0.6), y + 6 * std::sin(x * 0.013 + 3.7 * 0.5)};
       }},
  };
}

TEST(EffectKernelsTest, WarpsSampleWhereTheirFormulasSayAndRepeatTheEdges) {
  const gfx::Image picture = coordinatePicture(kW, kH);
  gfx::Context context(1);
  for (const WarpCase& c : warpCases()) {
    ASSERT_TRUE(c.kernel()) << c.name;
    const std::optional<gfx::Image> warped = applyWarpKernel(*c.kernel(), picture, c.roi, c.arguments);
    ASSERT_TRUE(warped) << c.name;
    EXPECT_EQ(warped->extent(), picture.extent()) << c.name;
    const std::vector<gfx::Pixel> pixels = context.renderPixels(*warped, {0, 0, kW, kH});
    for (int y = 0; y < kH; y += 3) {
      for (int x = 0; x < kW; x += 5) {
        const gfx::Point s = c.source(x + 0.5, y + 0.5);
        // The coordinate picture is linear in x and y; clamping holds the sample at the edge pixel centres.
        const double expectR = std::clamp(s.x, 0.5, kW - 0.5) / kW;
        const double expectG = std::clamp(s.y, 0.5, kH - 0.5) / kH;
        const gfx::Pixel& p = pixels[static_cast<std::size_t>(y) * kW + x];
        ASSERT_NEAR(p.r, expectR, 1e-4) << c.name << " at " << x << ", " << y;
        ASSERT_NEAR(p.g, expectG, 1e-4) << c.name << " at " << x << ", " << y;
        ASSERT_FLOAT_EQ(p.a, 1.0f) << c.name << ": clamped input leaves no transparent gap";
      }
    }
  }
}

TEST(EffectKernelsTest, RegionsOfInterestCoverEveryRowShift) {
  // A small window in the middle of a warped picture must equal the same window of the whole render: the warp may
  // read only what its region-of-interest rule asks for. At the extremes the shifts reach the rule's full width.
  const gfx::Image picture = coordinatePicture(256, 128);
  gfx::Context context(1);
  const std::vector<WarpCase> cases = {
      {"oldTVWave", oldTVWaveKernel, oldTVWaveRegionOfInterest, {14, 0.07, 0}, {}},
      {"vhsWave", vhsWaveKernel, vhsWaveRegionOfInterest, {18, 0.05, 0, 8, 0.05, 0}, {}},
      {"dreamRipple", dreamRippleKernel, dreamRippleRegionOfInterest(9), {9, 0}, {}},
  };
  for (const WarpCase& c : cases) {
    const std::optional<gfx::Image> warped = applyWarpKernel(*c.kernel(), picture, c.roi, c.arguments);
    ASSERT_TRUE(warped) << c.name;
    const std::vector<gfx::Pixel> whole = context.renderPixels(*warped, {0, 0, 256, 128});
    const gfx::PixelRect window{100, 10, 130, 120};
    const std::vector<gfx::Pixel> part = context.renderPixels(*warped, window);
    for (int y = window.y0; y < window.y1; ++y) {
      for (int x = window.x0; x < window.x1; ++x) {
        const gfx::Pixel& a = whole[static_cast<std::size_t>(y) * 256 + x];
        const gfx::Pixel& b = part[static_cast<std::size_t>(y - window.y0) * window.width() + (x - window.x0)];
        ASSERT_NEAR(a.r, b.r, 1e-6) << c.name << " at " << x << ", " << y;
        ASSERT_NEAR(a.g, b.g, 1e-6) << c.name << " at " << x << ", " << y;
        ASSERT_NEAR(a.a, b.a, 1e-6) << c.name << " at " << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(oldTVWaveRegionOfInterest({10, 20, 30, 40}), (gfx::Rect{-4, 20, 58, 40}));
  EXPECT_EQ(vhsWaveRegionOfInterest({10, 20, 30, 40}), (gfx::Rect{-16, 20, 82, 40}));
  EXPECT_EQ(dreamRippleRegionOfInterest(5)({10, 20, 30, 40}), (gfx::Rect{5, 15, 40, 50}));
}

TEST(EffectKernelsTest, ThermalRampStops) {
  struct Case {
    float r, g, b;
    std::array<float, 3> expected;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, {0, 0, 0.25f}},             // black
      {1, 1, 1, {1, 0.05f, 0}},             // white: the end of the last quarter
      {0.5f, 0.5f, 0.5f, {0, 1, 0.4f}},     // lum 0.5 starts the third quarter
      {0.25f, 0.25f, 0.25f, {0, 0.1f, 1}},  // lum 0.25
      {0.75f, 0.75f, 0.75f, {1, 0.95f, 0}},
      {0.125f, 0.125f, 0.125f, {0, 0.05f, 0.625f}},  // half-way through the first quarter
      {1.25f, 1.25f, 1.25f, {1, -0.85f, 0}},         // not clamped: extrapolates past white
      {1, 0, 0, {0, 0.1f + 0.9f * (0.299f - 0.25f) / 0.25f, 1 - 0.6f * (0.299f - 0.25f) / 0.25f}},
  };
  for (const Case& c : cases) {
    const auto got = thermalMap(c.r, c.g, c.b);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(got[static_cast<std::size_t>(i)], c.expected[static_cast<std::size_t>(i)], 1e-5)
          << c.r << "," << c.g << "," << c.b << " channel " << i;
    }
  }
}

TEST(EffectKernelsTest, ThermalKernelKeepsAlphaAndMapsStraightColour) {
  ASSERT_TRUE(thermalMapKernel());
  // Half-transparent white, premultiplied: the ramp sees white, the result keeps alpha 0.5.
  const gfx::Image picture = gfx::Image::fromPixels(2, 1, {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}});
  const std::optional<gfx::Image> mapped = thermalMapKernel()->apply(picture.extent(), picture);
  ASSERT_TRUE(mapped);
  gfx::Context context(1);
  const gfx::Pixel p = context.pixelAt(*mapped, 0, 0);
  EXPECT_NEAR(p.r, 0.5f, 1e-6);
  EXPECT_NEAR(p.g, 0.025f, 1e-6);
  EXPECT_NEAR(p.b, 0.0f, 1e-6);
  EXPECT_NEAR(p.a, 0.5f, 1e-6);
  EXPECT_EQ(context.pixelAt(*mapped, 1, 0), (gfx::Pixel{0, 0, 0, 0})) << "transparent stays transparent";
}

// The kernel maps four pixels a step and the rest one by one: a row of eleven pixels (two steps and a tail of three)
// with every quarter of the ramp, lum past both ends, translucent, transparent and negative alpha, against the ramp
// applied to each pixel alone.
TEST(EffectKernelsTest, ThermalKernelMapsEveryPixelOfARowAsTheRampDoes) {
  ASSERT_TRUE(thermalMapKernel());
  const std::vector<gfx::Pixel> straight = {
      {0.1f, 0.05f, 0.2f, 1},   {0.3f, 0.3f, 0.2f, 0.5f}, {0.6f, 0.5f, 0.7f, 0.25f}, {0.9f, 0.8f, 0.7f, 1},
      {1.4f, 1.3f, 1.2f, 1},    {-0.2f, 0, 0.1f, 1},      {0.4f, 0.9f, 0.1f, 0},     {0.5f, 0.5f, 0.5f, -0.3f},
      {0.7f, 0.2f, 0.9f, 0.8f}, {0.25f, 0.25f, 0.25f, 1}, {0.2f, 0.6f, 0.3f, 0.6f},
  };
  std::vector<gfx::Pixel> premultiplied;
  for (const gfx::Pixel& p : straight)
    premultiplied.push_back({p.r * p.a, p.g * p.a, p.b * p.a, p.a});
  const int n = static_cast<int>(premultiplied.size());
  const gfx::Image picture = gfx::Image::fromPixels(n, 1, premultiplied);
  const std::optional<gfx::Image> mapped = thermalMapKernel()->apply(picture.extent(), picture);
  ASSERT_TRUE(mapped);
  gfx::Context context(1);
  const std::vector<gfx::Pixel> got = context.renderPixels(*mapped, {0, 0, n, 1});
  ASSERT_EQ(got.size(), premultiplied.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const gfx::Pixel& p = premultiplied[i];
    gfx::Pixel expected{};
    if (p.a > 0) {
      const auto c = thermalMap(p.r / p.a, p.g / p.a, p.b / p.a);
      expected = {c[0] * p.a, c[1] * p.a, c[2] * p.a, p.a};
    }
    EXPECT_NEAR(got[i].r, expected.r, 1e-6) << "pixel " << i;
    EXPECT_NEAR(got[i].g, expected.g, 1e-6) << "pixel " << i;
    EXPECT_NEAR(got[i].b, expected.b, 1e-6) << "pixel " << i;
    EXPECT_NEAR(got[i].a, expected.a, 1e-6) << "pixel " << i;
  }
}

TEST(EffectKernelsTest, UnavailableKernelsAreMissingForTheWholeProcess) {
  // Built once per process: a kernel that could not be made stays missing after the seam is gone.
  {
    const gfx::ScopedUnavailable seam({"oldTVWave", "thermalMap"});
    EXPECT_FALSE(oldTVWaveKernel());
    EXPECT_FALSE(thermalMapKernel());
  }
  EXPECT_FALSE(oldTVWaveKernel());
  EXPECT_FALSE(thermalMapKernel());
  EXPECT_TRUE(vhsWaveKernel());
}

TEST(EffectKernelsTest, AWarpWithoutOutputGivesNothing) {
  ASSERT_TRUE(vhsWaveKernel());
  const gfx::ScopedUnavailable seam({}, {"vhsWave"});
  EXPECT_FALSE(applyWarpKernel(*vhsWaveKernel(), coordinatePicture(8, 8), vhsWaveRegionOfInterest, {18, 0.05, 0}));
}

TEST(EffectKernelsTest, PhasesOfTheFrameTimeStayExactAndAdvanceEveryFrame) {
  // Around 8e8 s a single-precision time moves in steps of 64 s; the reduced phases must follow every frame.
  const double t0 = 8.2e8 + 0.125;
  for (double rate : {0.22, 0.35, 0.7, 3.2, 4.5, 9.0}) {
    const double p0 = reducedPhase(rate, t0);
    EXPECT_GE(p0, 0);
    EXPECT_LT(p0, 2 * std::numbers::pi);
    const long double exact = std::fmod(static_cast<long double>(rate) * t0, 2 * std::numbers::pi_v<long double>);
    EXPECT_NEAR(std::sin(p0), std::sin(static_cast<double>(exact)), 1e-6) << rate;
    // One 30 fps frame later the phase has moved by rate / 30 (modulo a turn).
    const double step = std::remainder(reducedPhase(rate, t0 + 1.0 / 30) - p0, 2 * std::numbers::pi);
    EXPECT_NEAR(step, rate / 30, 1e-6) << rate;
  }
  EXPECT_NEAR(reducedPhase(0.7, 0, 2.1), 2.1, 1e-12);
  EXPECT_GE(reducedPhase(1, -1), 0) << "negative times reduce into the period too";
  const double dt = reducedDreamRippleTime(t0);
  EXPECT_NEAR(std::sin(dt * 0.6),
              std::sin(static_cast<double>(std::fmod(0.6L * t0, 2 * std::numbers::pi_v<long double>))), 1e-6);
  EXPECT_NEAR(std::sin(dt * 0.5),
              std::sin(static_cast<double>(std::fmod(0.5L * t0, 2 * std::numbers::pi_v<long double>))), 1e-6);
}

TEST(EffectKernelsTest, WholeSecondsOfTheFrameTime) {
  struct Case {
    double value;
    bool even;
  };
  const std::vector<Case> cases = {{0.5, true},  {1.5, false},         {2.0, true},        {-0.5, false},
                                   {-1.5, true}, {8.2e8 + 0.99, true}, {8.2e8 + 1, false}, {1e300, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(wholePartIsEven(c.value), c.even) << c.value;
  }
  EXPECT_EQ(wholePart(8.2e8 + 0.99), 820000000);
  EXPECT_EQ(wholePart(std::nan("")), 0);
}

}  // namespace
}  // namespace vidlark::effects
