#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/DotThreshold.h"
#include "effects/FlameEffect.h"
#include "effects/SnowEffect.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Unavailable.h"
#include "tests/effects/EffectTestPictures.h"

namespace vidlark::effects {
namespace {

using testing::flatPicture;

constexpr double kT = 8.2e8 + 0.25;
const gfx::Rect kFrame{0, 0, 1280, 720};

std::vector<gfx::Pixel> framePixels(gfx::Context& context, const gfx::Image& image) {
  return context.renderPixels(image, {0, 0, 1280, 720});
}

float luma(const gfx::Pixel& p) {
  return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b;
}

void expectNear(const gfx::Pixel& p, float r, float g, float b, const char* what) {
  EXPECT_NEAR(p.r, r, 1e-4) << what;
  EXPECT_NEAR(p.g, g, 1e-4) << what;
  EXPECT_NEAR(p.b, b, 1e-4) << what;
  EXPECT_NEAR(p.a, 1, 1e-5) << what;
}

TEST(DotThresholdTest, CutOffIsWhereTheGradeReachesBlack) {
  struct Case {
    double contrast, brightness, cutOff;
  };
  for (const Case& c : {Case{9, -4.9946, 0.9994}, Case{8, -4.4988, 0.99985}, Case{10, -0.72, 0.522}, Case{1, 0, 0}}) {
    const double x = dotCutOff(c.contrast, c.brightness);
    EXPECT_NEAR(x, c.cutOff, 1e-9) << c.contrast;
    EXPECT_NEAR((x - 0.5) * c.contrast + 0.5 + c.brightness, 0.0, 1e-9);
  }
}

TEST(DotThresholdTest, KeepsOnlyValuesAboveTheCutOffAsOpaqueGrey) {
  // Stored noise values above 1 after a divide by their alpha must not count: only the first channel decides.
  const gfx::Image noise = gfx::Image::fromPixels(
      4, 1,
      {{0.99f, 0.1f, 0.1f, 0.2f}, {0.995f, 0.9f, 0.0f, 0.9f}, {1.0f, 0.0f, 0.0f, 0.5f}, {0.3f, 1.0f, 1.0f, 0.1f}});
  gfx::Context context(1);
  const auto px = context.renderPixels(dotThreshold(noise, {0, 0, 4, 1}, 0.99, 2.0), {0, 0, 4, 1});
  expectNear(px[0], 0, 0, 0, "at the cut-off");
  expectNear(px[1], 1, 1, 1, "half way");
  expectNear(px[2], 2, 2, 2, "the top gets the strength");
  expectNear(px[3], 0, 0, 0, "other channels and alpha are ignored");
}

TEST(SnowTest, LayersMoveDownByWholePixelsAtTheirSpeeds) {
  for (const SnowLayer& layer : {kSnowLayerA, kSnowLayerB}) {
    double moved = 0;
    for (int frame = 0; frame < 30; ++frame) {
      const gfx::Point a = snowLayerOffset(layer, 1280, kT + frame / 30.0);
      const gfx::Point b = snowLayerOffset(layer, 1280, kT + (frame + 1) / 30.0);
      EXPECT_EQ(a.x, std::round(a.x));
      EXPECT_EQ(a.y, std::round(a.y));
      EXPECT_NEAR(a.y - b.y, layer.fallSpeed / 30, 1.0);
      EXPECT_LE(std::abs(a.x), layer.swayFraction * 1280 + 0.5);
      moved += a.y - b.y;
    }
    EXPECT_NEAR(moved, layer.fallSpeed, 1.0) << "one second of frames";
  }
}

TEST(SnowTest, FlakesAreSparseBrightDots) {
  // On black the flakes alone remain. The grade's cut-offs keep about 0.06 % (A) and 0.015 % (B) of the noise;
  // each dot lights a flake of a few to a few dozen pixels, under 1.5 % of the frame. Unmended, the flakes reach
  // only a few thousandths (nothing above 0.05) or light most of the frame.
  gfx::Context context(2);
  const gfx::Image black = flatPicture(1280, 720, 0, 0, 0);
  for (double t : {kT, kT + 17.3, 1234.5}) {
    int lit = 0;
    float brightest = 0;
    for (const gfx::Pixel& p : framePixels(context, applySnow(black, t))) {
      lit += luma(p) > 0.05f ? 1 : 0;
      brightest = std::max(brightest, luma(p));
    }
    EXPECT_GT(lit, 300) << t;
    EXPECT_LT(lit, 14000) << t;
    EXPECT_GT(brightest, 0.2f) << t;
    EXPECT_LE(brightest, 0.61f) << "faded to 0.6";
  }
}

// The lit pieces of a frame on black: 4-connected groups of pixels brighter than `threshold`, with their widths.
struct Flake {
  int pixels = 0;
  int width = 0;
};
std::vector<Flake> flakesOf(const std::vector<gfx::Pixel>& px, int w, int h, float threshold) {
  std::vector<int> seen(px.size(), 0);
  std::vector<Flake> flakes;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (seen[start] || luma(px[start]) <= threshold)
      continue;
    Flake f;
    int x0 = w, x1 = -1;
    stack.assign(1, start);
    seen[start] = 1;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      ++f.pixels;
      const int x = i % w, y = i / w;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      for (const int j : {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1}) {
        if (j >= 0 && !seen[j] && luma(px[j]) > threshold) {
          seen[j] = 1;
          stack.push_back(j);
        }
      }
    }
    f.width = x1 - x0 + 1;
    flakes.push_back(f);
  }
  return flakes;
}

TEST(SnowTest, FlakesAreSpecksAndSoftFlakesAFewHundredInView) {
  // Seen on black: a few hundred flakes, the fast layer's specks 2 to 3 pixels across and the slow layer's soft
  // flakes 4 to 6. One-pixel specks at a threshold ramp read as faint stars: about 150 lit pixels in all.
  gfx::Context context(2);
  const gfx::Image black = flatPicture(1280, 720, 0, 0, 0);
  for (double t : {kT, kT + 41.7}) {
    const std::vector<Flake> flakes = flakesOf(framePixels(context, applySnow(black, t)), 1280, 720, 0.08f);
    int specks = 0, soft = 0, large = 0;
    for (const Flake& f : flakes) {
      specks += f.width >= 2 && f.width <= 3 ? 1 : 0;
      soft += f.width >= 4 && f.width <= 6 ? 1 : 0;
      large += f.width > 8 ? 1 : 0;
    }
    EXPECT_GT(flakes.size(), 300u) << t;
    EXPECT_LT(flakes.size(), 1500u) << t;
    EXPECT_GT(specks, 250) << t;
    EXPECT_GT(soft, 60) << t;
    EXPECT_LT(large, 10) << "flakes, not blotches";
  }
}

TEST(SnowTest, FlakesFallAsOnePictureMovedByWholePixels) {
  // One frame later layer A is the same picture moved: 3 rows lower, and sideways by the sway's change.
  gfx::Context context(1);
  const gfx::Point a = snowLayerOffset(kSnowLayerA, 1280, kT);
  const gfx::Point b = snowLayerOffset(kSnowLayerA, 1280, kT + 1.0 / 30);
  const int dx = static_cast<int>(b.x - a.x), dy = static_cast<int>(b.y - a.y);
  ASSERT_LT(dy, 0);
  const auto first = framePixels(context, makeSnowLayer(kSnowLayerA, kFrame, kT));
  const auto second = framePixels(context, makeSnowLayer(kSnowLayerA, kFrame, kT + 1.0 / 30));
  int compared = 0, lit = 0;
  for (int y = 0; y + (-dy) < 720; ++y) {
    for (int x = 40; x < 1240; ++x) {
      const gfx::Pixel& p = second[static_cast<std::size_t>(y) * 1280 + x];
      const gfx::Pixel& q = first[static_cast<std::size_t>(y - dy) * 1280 + (x - dx)];
      ASSERT_EQ(p.r, q.r) << x << ", " << y;
      ++compared;
      lit += p.r > 0.5f ? 1 : 0;
    }
  }
  EXPECT_GT(compared, 800000);
  EXPECT_GT(lit, 300);
}

TEST(SnowTest, WithoutNoiseTheFrameIsOnlyGradedAndTinted) {
  const gfx::ScopedUnavailable seam({"CIRandomGenerator"});
  gfx::Context context(1);
  const auto px = context.renderPixels(applySnow(flatPicture(8, 8, 0.5f, 0.4f, 0.3f), kT), {0, 0, 8, 8});
  // Saturation 0.92 about the luma 0.41404, then 0.97, 0.99 and 1.06 on red, green and blue.
  for (const gfx::Pixel& p : px)
    expectNear(p, 0.49312f * 0.97f, 0.40112f * 0.99f, 0.30912f * 1.06f, "tinted");
}

TEST(FlameTest, FlamesStayBelowFortyPercentOfTheHeight) {
  gfx::Context context(2);
  for (const gfx::Rect& e : {kFrame, gfx::Rect{0, -120, 1280, 960}}) {
    for (double t : {kT, kT + 3.7}) {
      const gfx::Image flames = makeFlames(e, t);
      const int y0 = static_cast<int>(e.y), y1 = static_cast<int>(e.maxY());
      const auto px = context.renderPixels(flames, {0, y0, 1280, y1});
      const double limit = e.y + 0.4 * e.height;
      float below = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < 1280; ++x) {
          const float a = px[static_cast<std::size_t>(y - y0) * 1280 + x].a;
          if (y + 0.5 >= limit)
            ASSERT_EQ(a, 0.0f) << "row " << y;
          else
            below = std::max(below, a);
        }
      }
      EXPECT_GT(below, 0.3f) << "flames at the bottom";
    }
  }
}

TEST(FlameTest, FlamesAreTonguesNotAHaze) {
  // Across the bottom fifth the flame layer is bright tongues and dark gaps between them; with the noise at its
  // one-pixel grain the blur flattens it into an even haze whose luma varies by a few hundredths. The tongues reach
  // up towards 40 % of the height, where the height mask ends.
  gfx::Context context(2);
  for (double t : {kT, kT + 2.9, 555.5}) {
    const auto px = framePixels(context, makeFlames(kFrame, t));
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 0; y < 144; ++y) {
      for (int x = 0; x < 1280; ++x) {
        const double l = luma(px[static_cast<std::size_t>(y) * 1280 + x]);
        sum += l;
        squares += l * l;
        ++n;
      }
    }
    const double mean = sum / n;
    EXPECT_GT(std::sqrt(squares / n - mean * mean), 0.06) << t;
    // Along each row of the bottom fifth, between x = 240 and 1040, both masks are constant (the spread mask is
    // fully opaque within 0.35 W of the bottom centre), so whatever varies there is the fire itself: about 0.1 for
    // tongues and gaps, 0.02 for the haze. Over the whole fifth the haze still varies by 0.05 from the masks alone.
    double rowSpread = 0;
    for (int y = 0; y < 144; ++y) {
      double rowSum = 0, rowSquares = 0;
      for (int x = 240; x < 1040; ++x) {
        const double l = luma(px[static_cast<std::size_t>(y) * 1280 + x]);
        rowSum += l;
        rowSquares += l * l;
      }
      const double rowMean = rowSum / 800;
      rowSpread += std::sqrt(std::max(0.0, rowSquares / 800 - rowMean * rowMean)) / 144;
    }
    EXPECT_GT(rowSpread, 0.06) << t;
    int top = -1;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x)
        if (px[static_cast<std::size_t>(y) * 1280 + x].a > 0.01f)
          top = y;
    EXPECT_GT(top, 0.3 * 720) << t;
    EXPECT_LT(top, 0.4 * 720) << t;
  }
}

// The correlation of the flame layer's luma with itself moved by (dx, dy), over the bottom fifth between x = 240 and
// 1040, where both masks are constant along each row.
double lumaCorrelation(const std::vector<gfx::Pixel>& px, int dx, int dy) {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  int n = 0;
  for (int y = 0; y + dy < 144; ++y) {
    for (int x = 240; x + dx < 1040; ++x) {
      const double a = luma(px[static_cast<std::size_t>(y) * 1280 + x]);
      const double b = luma(px[static_cast<std::size_t>(y + dy) * 1280 + x + dx]);
      sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
      ++n;
    }
  }
  const double cov = sab / n - (sa / n) * (sb / n);
  return cov / std::sqrt((saa / n - (sa / n) * (sa / n)) * (sbb / n - (sb / n) * (sb / n)));
}

TEST(FlameTest, TonguesAreTallerThanWide) {
  // Tongues rise: the fire keeps its shape much further up than across (about 0.3 to 0.6 more correlation at
  // these lags). Round blobs of noise correlate about equally in both directions (within 0.08).
  gfx::Context context(2);
  for (double t : {kT, kT + 2.9, 555.5}) {
    const auto px = framePixels(context, makeFlames(kFrame, t));
    for (int lag : {16, 32}) {
      const double up = lumaCorrelation(px, 0, lag), across = lumaCorrelation(px, lag, 0);
      EXPECT_GT(up, across + 0.2) << t << " lag " << lag;
    }
  }
}

TEST(FlameTest, EmbersAreScatteredDotsThatFadeUpwards) {
  gfx::Context context(2);
  for (double t : {kT, kT + 0.5, 99.0}) {
    const auto px = framePixels(context, makeEmbers(kFrame, t));
    int lower = 0, upper = 0;
    float brightest = 0;
    for (int y = 0; y < 720; ++y) {
      for (int x = 0; x < 1280; ++x) {
        const gfx::Pixel& p = px[static_cast<std::size_t>(y) * 1280 + x];
        if (p.a > 0.05f)
          (y < 360 ? lower : upper) += 1;
        brightest = std::max(brightest, p.a);
      }
    }
    // About one pixel in 500 is an ember, each a soft dot of a few pixels; the grade as given lit half the frame.
    EXPECT_GT(lower + upper, 2000) << t;
    EXPECT_LT(lower + upper, 40000) << t;
    EXPECT_GT(lower, 2 * upper) << "the fade mask falls from 0.6 at the bottom to 0 at the top";
    EXPECT_GT(brightest, 0.3f);
    EXPECT_LE(brightest, 0.6f);
  }
}

TEST(FlameTest, WithoutNoiseOnlyTheWarmGradeRemains) {
  const gfx::ScopedUnavailable seam({"CIRandomGenerator"});
  EXPECT_TRUE(makeFlames(kFrame, kT).isEmpty());
  EXPECT_TRUE(makeEmbers(kFrame, kT).isEmpty());
  gfx::Context context(1);
  // t = 0: flicker 0.015 sin(1.7), brightness that minus 0.01; saturation 1.1, contrast 1.05; then the warm matrix.
  const float b = static_cast<float>(0.015 * std::sin(1.7) - 0.01);
  const float l = 0.2126f * 0.5f + 0.7152f * 0.4f + 0.0722f * 0.3f;
  auto channel = [&](float c) { return ((l + (c - l) * 1.1f) - 0.5f) * 1.05f + 0.5f + b; };
  for (const gfx::Pixel& p : context.renderPixels(applyFlame(flatPicture(8, 8, 0.5f, 0.4f, 0.3f), 0), {0, 0, 8, 8}))
    expectNear(p, channel(0.5f) * 1.1f, channel(0.4f) * 0.96f, channel(0.3f) * 0.75f, "warm");
}

TEST(FlameTest, TheFlickerStaysInItsRange) {
  double lo = 1, hi = -1;
  for (int i = 0; i < 3000; ++i) {
    const double f = flameFlicker(kT + i * 0.01) - 0.01;
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  EXPECT_GE(lo, -0.045 - 1e-12);
  EXPECT_LE(hi, 0.025 + 1e-12);
  EXPECT_LT(lo, -0.04);
  EXPECT_GT(hi, 0.02);
}

}  // namespace
}  // namespace vidlark::effects
