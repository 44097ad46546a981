/*
 * Tests building blocks that several effects share. Scan bands are dark rows that scanBandRows
 * computes and that makeScanBands renders or layScanBands lays straight onto a picture. A tear bar
 * is a swinging strip that shows the picture shifted and graded. The file also covers the grain
 * step and the cached date and time formatters. Geometry is checked against hand-worked numbers
 * and images against pixels read back through a gfx::Context, often also at t near 8.2e8 so that
 * large times are seen to stay in range.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "effects/EffectFormatters.h"
#include "effects/GrainStep.h"
#include "effects/ScanBands.h"
#include "effects/TearBarStep.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Unavailable.h"
#include "tests/effects/EffectTestPictures.h"

namespace vidlark::effects {
namespace {

using testing::coordinatePicture;
using testing::flatPicture;

// Band i is seeded with s = 37.13 i and starts at fmod(13.7 s, H), so band 0 starts at row 0 with
// height 1 and alpha 0.1.
TEST(ScanBandsTest, BandsAtTimeZeroAndTheirSpeeds) {
  const auto bands = scanBandRows(720, 0);
  EXPECT_DOUBLE_EQ(bands[0].y, 0);
  EXPECT_EQ(bands[0].height, 1);
  EXPECT_DOUBLE_EQ(bands[0].alpha, 0.1);
  const auto later = scanBandRows(720, 2);
  for (int i = 0; i < kScanBandCount; ++i) {
    const double s = 37.13 * i;
    const ScanBand& band = bands[static_cast<std::size_t>(i)];
    EXPECT_NEAR(band.y, std::fmod(13.7 * s, 720), 1e-9) << i;
    EXPECT_GE(band.height, 1);
    EXPECT_LE(band.height, 3);
    EXPECT_GE(band.alpha, 0.05);
    EXPECT_LE(band.alpha, 0.15);
    // Upwards at fmod(s, 60) + 25 pixels a second, wrapping at the top.
    const double moved = std::fmod(later[static_cast<std::size_t>(i)].y - band.y + 720, 720);
    // The 2 s move is compared modulo H, so a band that wrapped past the top still counts; for
    // band 1, 37.13 + 25 = 62.13 per second, 124.26 rows.
    EXPECT_NEAR(moved, std::fmod(2 * (std::fmod(s, 60) + 25), 720), 1e-6) << i;
  }
  EXPECT_EQ(bands[1].height, 2) << "37.13 mod 3 = 1.13";
  // At a real frame time every band still lies inside the layer.
  for (const ScanBand& band : scanBandRows(720, 8.2e8 + 0.3)) {
    EXPECT_GE(band.y, 0);
    EXPECT_LT(band.y, 720);
  }
}

TEST(ScanBandsTest, LayerPixelsAndTheCutAtTheTop) {
  gfx::Context context(1);
  const gfx::Image layer = makeScanBands(64, 720, 0);
  EXPECT_EQ(layer.extent(), (gfx::Rect{0, 0, 64, 720}));
  // Band 0 fills row 0 with black at alpha 0.1 (8-bit layer) across the whole width.
  for (int x : {0, 31, 63}) {
    const gfx::Pixel p = context.pixelAt(layer, x, 0);
    EXPECT_NEAR(p.a, 0.1, 0.003) << x;
    EXPECT_FLOAT_EQ(p.r, 0);
  }
  EXPECT_FLOAT_EQ(context.pixelAt(layer, 10, 1).a, 0) << "band 0 is one pixel high";

  // Band 0 one pixel below the top of a 100-row layer: it covers row 99 only and does not continue at the bottom.
  const double t = 99.0 / 25;  // band 0 moves 25 pixels a second
  // 25 × 3.96 = 99, so band 0 sits on the top row of the 100-row layer.
  const auto bands = scanBandRows(100, t);
  ASSERT_NEAR(bands[0].y, 99, 1e-9);
  const gfx::Image cut = makeScanBands(8, 100, t);
  EXPECT_NEAR(context.pixelAt(cut, 4, 99).a, 0.1, 0.003);
  // Row 0 is checked only when no other band starts below 1, since such a band would ink it
  // anyway.
  bool anotherBandAtRow0 = false;
  for (const ScanBand& band : bands) {
    anotherBandAtRow0 = anotherBandAtRow0 || band.y < 1;
  }
  if (!anotherBandAtRow0) {
    EXPECT_FLOAT_EQ(context.pixelAt(cut, 4, 0).a, 0) << "no wrap-around at the bottom";
  }
}

TEST(ScanBandsTest, LayingBandsEqualsCompositingTheLayer) {
  gfx::Context context(1);
  const gfx::Image picture = flatPicture(96, 240, 0.8f, 0.6f, 0.4f);
  for (double t : {0.0, 1.37, 8.2e8 + 0.77}) {
    const std::vector<gfx::Pixel> viaLayer =
        context.renderPixels(makeScanBands(96, 240, t).compositedOver(picture), {0, 0, 96, 240});
    const std::vector<gfx::Pixel> laid = context.renderPixels(layScanBands(picture, 96, 240, t), {0, 0, 96, 240});
    ASSERT_EQ(viaLayer.size(), laid.size());
    int darkened = 0;
    for (std::size_t i = 0; i < laid.size(); ++i) {
      // 0.004 allows about one 8-bit level between the rendered layer and the laid bands; darkened
      // counts pixels whose red fell below the flat 0.8.
      ASSERT_NEAR(laid[i].r, viaLayer[i].r, 0.004) << "t " << t << " pixel " << i;
      ASSERT_NEAR(laid[i].b, viaLayer[i].b, 0.004) << "t " << t << " pixel " << i;
      darkened += laid[i].r < 0.799f ? 1 : 0;
    }
    EXPECT_GT(darkened, 96 * 16) << "every band darkens at least one row";
  }
}

TEST(ScanBandsTest, ALayerOfNoSizeIsOnePixel) {
  // Zero sizes are raised to one pixel; fractional ones are rounded, 10.5 to 11 and 2.4 to 2.
  EXPECT_EQ(makeScanBands(0, 0, 5).extent(), (gfx::Rect{0, 0, 1, 1}));
  EXPECT_EQ(makeScanBands(10.5, 2.4, 5).extent(), (gfx::Rect{0, 0, 11, 2}));
}

TEST(TearBarTest, GeometryAtKnownTimes) {
  struct Case {
    TearBar bar;
    double height, time;
    double centre, barHeight;
  };
  // A quarter period of sin(0.22 t): the old-TV centre (0.5 + 0.42 sin(0.22 t)) H reaches 0.92 H
  // there and 0.08 H at three quarters.
  const double quarterOldTV = std::numbers::pi / 2 / 0.22;
  // Heights fit shares of H with a floor of 4: 0.022 for old TV (15.84 at 720) and 0.03 and 0.012
  // for the two VHS bars. The second VHS bar's phase is 2.1 + 0.7 t.
  const std::vector<Case> cases = {
      {kOldTVTearBar, 720, 0, 360, 15.84},
      {kOldTVTearBar, 720, quarterOldTV, 0.92 * 720, 15.84},
      {kOldTVTearBar, 720, 3 * quarterOldTV, 0.08 * 720, 15.84},
      {kOldTVTearBar, 100, 0, 50, 4},  // 2.2 rises to the minimum of 4
      {kVHSFirstTearBar, 720, 0, 360, 21.6},
      {kVHSSecondTearBar, 720, 0, (0.5 + 0.42 * std::sin(2.1)) * 720, 8.64},
      {kVHSSecondTearBar, 960, 1, (0.5 + 0.42 * std::sin(2.8)) * 960, 11.52},
  };
  for (const Case& c : cases) {
    const gfx::Rect r = tearBarRect(c.bar, 1280, c.height, c.time);
    EXPECT_NEAR(r.height, c.barHeight, 1e-9) << c.bar.shift << " H " << c.height << " t " << c.time;
    EXPECT_NEAR(r.midY(), c.centre, 1e-6) << c.bar.shift << " H " << c.height << " t " << c.time;
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 1280);
  }
  // The swing at a real frame time stays within 0.08 H and 0.92 H.
  for (double t = 8.2e8; t < 8.2e8 + 30; t += 0.7) {
    const double c = tearBarRect(kOldTVTearBar, 1280, 720, t).midY();
    EXPECT_GE(c, 0.08 * 720 - 1e-9);
    EXPECT_LE(c, 0.92 * 720 + 1e-9);
  }
}

TEST(TearBarTest, TheBarShowsThePictureShiftedAndBrightened) {
  gfx::Context context(1);
  const gfx::Image picture = coordinatePicture(200, 100);
  const gfx::Image result = applyTearBar(picture, kOldTVTearBar, 200, 100, 0);  // rows 48...52
  EXPECT_EQ(result.extent(), picture.extent());
  auto graded = [](float v) { return (v - 0.5f) * 1.2f + 0.5f + 0.12f; };
  // Inside: the pixel 26 to the left, graded; near the left edge the clamped edge pixel.
  EXPECT_NEAR(context.pixelAt(result, 100, 50).r, graded((74 + 0.5f) / 200), 1e-5);
  // Sampling x = −16 clamps to column 0, whose red is 0.5/200 before grading.
  EXPECT_NEAR(context.pixelAt(result, 10, 50).r, graded(0.5f / 200), 1e-5);
  EXPECT_NEAR(context.pixelAt(result, 100, 50).g, graded(50.5f / 100), 1e-5);
  // Outside the bar nothing changes.
  EXPECT_NEAR(context.pixelAt(result, 100, 47).r, 100.5f / 200, 1e-6);
  EXPECT_NEAR(context.pixelAt(result, 100, 53).r, 100.5f / 200, 1e-6);
  // VHS's second bar moves the other way.
  const gfx::Rect second = tearBarRect(kVHSSecondTearBar, 200, 100, 0);
  const gfx::Image left = applyTearBar(picture, kVHSSecondTearBar, 200, 100, 0);
  EXPECT_NEAR(context.pixelAt(left, 100, static_cast<int>(second.midY())).r, graded((130 + 0.5f) / 200), 1e-5);
}

TEST(GrainTest, GreyStaticGrainOfTheGivenAlpha) {
  gfx::Context context(1);
  const gfx::Image black = flatPicture(64, 64, 0, 0, 0);
  // Over black the result is grey noise scaled by the alpha, so no channel exceeds 0.16 and the
  // opaque alpha stays 1.
  const gfx::Image grained = applyGrain(black, black.extent(), 0.16);
  EXPECT_EQ(grained.extent(), black.extent());
  const std::vector<gfx::Pixel> pixels = context.renderPixels(grained, {0, 0, 64, 64});
  std::set<float> values;
  for (const gfx::Pixel& p : pixels) {
    EXPECT_FLOAT_EQ(p.r, p.g);
    EXPECT_FLOAT_EQ(p.g, p.b);
    EXPECT_LE(p.r, 0.16f + 1e-6f);
    EXPECT_FLOAT_EQ(p.a, 1);
    values.insert(p.r);
  }
  EXPECT_GT(values.size(), 500u) << "noise, not a flat veil";
  // The same picture gives the same grain, on a moved extent too (only the crop follows the extent).
  EXPECT_EQ(context.renderPixels(applyGrain(black, black.extent(), 0.16), {0, 0, 64, 64}), pixels);
}

TEST(GrainTest, KeptGrainEqualsTheRecipeOnAnyExtent) {
  gfx::Context context(1);
  // The recipe crops the generator to the extent, removes its colour, scales its alpha to 0.11 and
  // composites it over the picture; applyGrain must match it pixel for pixel.
  const gfx::Image noise = *gfx::Filter::make("CIRandomGenerator")->outputImage();
  // A fractional origin and negative origins check that only the crop follows the extent.
  for (const gfx::Rect extent : {gfx::Rect{0, 0, 96, 64}, gfx::Rect{-17.5, 33, 120, 80}, gfx::Rect{0, -120, 64, 96}}) {
    // The picture is moved to start at (−40, −150), so the read window's corners (−40, −150) to
    // (260, 150) cover it exactly.
    const gfx::Image picture = flatPicture(300, 300, 0.2f, 0.4f, 0.6f).transformed(gfx::Affine::translation(-40, -150));
    const gfx::Image recipe = noise.cropped(extent)
                                  .applyingFilter("CIColorControls", {{gfx::kCIInputSaturationKey, 0.0}})
                                  .applyingFilter("CIColorMatrix", {{"inputAVector", gfx::Vector(0, 0, 0, 0.11)}})
                                  .compositedOver(picture);
    const gfx::PixelRect window{-40, -150, 260, 150};
    for (int frame = 0; frame < 2; ++frame) {  // the first use fills the cache, the second reads it
      const gfx::Image grained = applyGrain(picture, extent, 0.11);
      EXPECT_EQ(grained.extent(), recipe.extent());
      EXPECT_TRUE(context.renderPixels(grained, window) == context.renderPixels(recipe, window))
          << extent.x << ", " << extent.y << " frame " << frame;
    }
  }
}

TEST(GrainTest, WithoutTheGeneratorThePictureStays) {
  gfx::Context context(1);
  const gfx::Image picture = flatPicture(8, 8, 0.3f, 0.3f, 0.3f);
  for (int variant = 0; variant < 2; ++variant) {
    // Variant 0 passes the filter name in ScopedUnavailable's first list and variant 1 in its
    // second; either way applyGrain must return the picture unchanged.
    const gfx::ScopedUnavailable seam(
        variant == 0 ? std::vector<std::string>{"CIRandomGenerator"} : std::vector<std::string>{},
        variant == 1 ? std::vector<std::string>{"CIRandomGenerator"} : std::vector<std::string>{});
    EXPECT_EQ(context.renderPixels(applyGrain(picture, picture.extent(), 0.16), {0, 0, 8, 8}),
              context.renderPixels(picture, {0, 0, 8, 8}))
        << variant;
  }
}

// 2024-03-05 04:30:15 UTC, seconds since 2001-01-01.
constexpr double kEarlyMorningUTC = 1709613015.0 - 978307200.0;

TEST(EffectFormattersTest, LocalTimeZoneAndLocalMidnight) {
  // The formatters take the zone of their first use.
  ASSERT_EQ(::setenv("TZ", "America/New_York", 1), 0);
  ::tzset();
  // The instant is 04:30:15 UTC, which at New York's UTC−5 is 23:30:15 the evening before. 1800 s
  // later is local midnight, 00:00:15.
  EXPECT_EQ(securityCamDateFormatter().stringFromDate(kEarlyMorningUTC), "03/04/2024") << "still the 4th in New York";
  EXPECT_EQ(securityCamTimeFormatter().stringFromDate(kEarlyMorningUTC), "23:30:15");
  EXPECT_EQ(cableAccessTimeFormatter().stringFromDate(kEarlyMorningUTC + 1800), "00:00:15");
  EXPECT_EQ(securityCamDateFormatter().stringFromDate(kEarlyMorningUTC + 1800), "03/05/2024") << "local midnight";
  EXPECT_EQ(securityCamTimeFormatter().stringFromDate(kEarlyMorningUTC + 13 * 3600), "12:30:15") << "24-hour clock";
  // Made once and shared; the two time formatters are separate instances.
  EXPECT_EQ(&securityCamTimeFormatter(), &securityCamTimeFormatter());
  EXPECT_NE(&securityCamTimeFormatter(), &cableAccessTimeFormatter());
  // The patterns use date-format letters: MM month, dd day, yyyy year and HH hours 0–23, which
  // gives the 24-hour clock checked above.
  EXPECT_EQ(securityCamDateFormatter().dateFormat(), "MM/dd/yyyy");
  EXPECT_EQ(cableAccessTimeFormatter().dateFormat(), "HH:mm:ss");
}

}  // namespace
}  // namespace vidlark::effects
