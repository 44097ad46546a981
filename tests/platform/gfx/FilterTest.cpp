/*
 * Drives the filter engine through filters made by name and checks rendered pixels against
 * hand-worked values. It covers parameter sets that must change nothing, colour formulas, vignette
 * and gradient formulas pixel by pixel, blur extent and Gaussian spread (also on the engine's
 * reduced grid), composite, mask, perspective and edge extents, warp and colour kernels, and the
 * ScopedUnavailable seam. Pixels come from a Context: renderPixels returns a row-major vector over
 * a PixelRect {x0, y0, x1, y1} with exclusive ends, and pixelAt reads one pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/BlurNode.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Kernel.h"
#include "platform/gfx/Unavailable.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace vidlark::gfx {
namespace {

using test::expectPixelNear;
using test::grey;
using test::makeImage;

// A small picture with varied colours and alphas (premultiplied), origin off zero.
Image sample() {
  // Colour channels are multiplied by alpha, so the image is stored premultiplied; the translation
  // moves the extent to x -3..2, y -2..2.
  return makeImage(6, 5,
                   [](int x, int y) {
                     // (x + y) % 5 cycles alpha through 0.25, 0.4, 0.55, 0.7 and 0.85, so
                     // unpremultiplying is exercised at several alphas.
                     const float a = 0.25f + 0.15f * float((x + y) % 5);
                     return Pixel{0.1f * x * a, 0.15f * y * a, 0.5f * a, a};
                   })
      .transformed(Affine::translation(-3, -2));
}

TEST(FilterTest, IdentityParametersChangeNothing) {
  const Image in = sample();
  // Each pair should reproduce the input within 2e-5: hue 2π is a full turn, and displacement with
  // scale 0 ignores its map.
  const std::vector<std::pair<std::string, FilterParameters>> cases = {
      {"CIColorControls", {}},
      {"CIColorControls", {{kCIInputSaturationKey, 1}, {kCIInputContrastKey, 1}, {kCIInputBrightnessKey, 0}}},
      {"CIColorMatrix", {}},
      {"CIGammaAdjust", {{"inputPower", 1}}},
      {"CIHueAdjust", {{kCIInputAngleKey, 0.0}}},
      {"CIHueAdjust", {{kCIInputAngleKey, 2 * M_PI}}},
      {"CIVignette", {{kCIInputIntensityKey, 0.0}}},
      {"CIColorMonochrome", {{kCIInputIntensityKey, 0.0}}},
      {"CIBloom", {{kCIInputIntensityKey, 0.0}}},
      {"CIDisplacementDistortion",
       {{"inputDisplacementImage", Image::constantColor({0.5, 0.5, 0.5, 1}).applyingFilter("CIColorMatrix")},
        {kCIInputScaleKey, 0.0}}},
  };
  Context context(2);
  // {-3, -2, 3, 3} spans exactly the 6 by 5 sample.
  const PixelRect area{-3, -2, 3, 3};
  const auto expected = context.renderPixels(in, area);
  for (const auto& [name, params] : cases) {
    const Image out = in.applyingFilter(name, params);
    EXPECT_FALSE(out.isEmpty()) << name;
    const auto actual = context.renderPixels(out, area);
    for (std::size_t i = 0; i < actual.size(); ++i)
      expectPixelNear(actual[i], expected[i], 2e-5f);
  }
  // Inverting twice is the identity, and keeps premultiplication.
  const auto twice = context.renderPixels(in.applyingFilter("CIColorInvert").applyingFilter("CIColorInvert"), area);
  for (std::size_t i = 0; i < twice.size(); ++i)
    expectPixelNear(twice[i], expected[i], 2e-5f);
}

TEST(FilterTest, ColourFiltersMapKnownValuesByTheirFormulas) {
  Context context(1);
  auto one = [&](const Pixel& in, std::string_view name, const FilterParameters& params) {
    // Builds a 1 by 1 image at the origin around one pixel, applies the filter and reads that
    // pixel back.
    return context.pixelAt(makeImage(1, 1, [&](int, int) { return in; }).applyingFilter(name, params), 0, 0);
  };
  // Saturation 0 gives the Rec. 709 luma; contrast pivots at 0.5; brightness adds; alpha is kept and the result
  // premultiplied again.
  expectPixelNear(one({1, 0, 0, 1}, "CIColorControls", {{kCIInputSaturationKey, 0.0}}), grey(0.2126f));
  // Contrast 2 about 0.5: (0.75 - 0.5) × 2 + 0.5 = 1.0.
  expectPixelNear(one(grey(0.75f), "CIColorControls", {{kCIInputContrastKey, 2.0}}), grey(1.0f));
  // grey(v, a) is straight grey v at alpha a: 0.4 + 0.1 gives 0.5, and alpha 0.5 is kept.
  expectPixelNear(one(grey(0.4f, 0.5f), "CIColorControls", {{kCIInputBrightnessKey, 0.1}}), grey(0.5f, 0.5f));
  // Colour matrix on straight colour: red from green, bias, alpha row.
  expectPixelNear(one({0, 0.25f, 0, 0.5f}, "CIColorMatrix",
                      {{"inputRVector", Vector{0, 1, 0, 0}}, {"inputBiasVector", Vector{0, 0, 0.1, 0}}}),
                  {0.25f, 0.25f, 0.05f, 0.5f});
  // The alpha row {0, 0, 0, 0.35} makes alpha 1 × 0.35, while the default rows keep straight grey
  // 0.5. In the case above, premultiplied green 0.25 at alpha 0.5 is straight 0.5, which the R row
  // copies into red before premultiplying again.
  expectPixelNear(one(grey(0.5f), "CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, 0.35}}}), grey(0.5f, 0.35f));
  // Invert on straight colour; gamma; hue: a third of a turn takes red to green.
  expectPixelNear(one(grey(0.2f, 0.5f), "CIColorInvert", {}), grey(0.8f, 0.5f));
  // 0.25 ^ 0.5 = 0.5.
  expectPixelNear(one(grey(0.25f), "CIGammaAdjust", {{"inputPower", 0.5}}), grey(0.5f));
  expectPixelNear(one({1, 0, 0, 1}, "CIHueAdjust", {{kCIInputAngleKey, 2 * M_PI / 3}}), {0, 1, 0, 1});
  // False colour: black -> colour0, white -> colour1 (linearised), alpha from the colours.
  const FilterParameters ramp = {{"inputColor0", Color{0, 0, 0, 0}}, {"inputColor1", Color{0.5, 1, 1, 1}}};
  expectPixelNear(one(grey(0), "CIFalseColor", ramp), {0, 0, 0, 0});
  // Colour1's red 0.5 is linearised before use, while channels of 0 and 1 stay as they are in
  // either space.
  const float half = static_cast<float>(srgbToLinear(0.5));
  expectPixelNear(one(grey(1), "CIFalseColor", ramp), {half, 1, 1, 1});
  // Monochrome at full intensity: luma times the colour.
  expectPixelNear(
      one(grey(0.5f), "CIColorMonochrome", {{kCIInputColorKey, Color{1, 0, 0, 1}}, {kCIInputIntensityKey, 1}}),
      {0.5f, 0, 0, 1});
  // Screen and multiply on premultiplied values.
  const Image b = makeImage(1, 1, [](int, int) { return grey(0.5f); });
  const Image s = makeImage(1, 1, [](int, int) { return grey(0.5f, 0.5f); });
  // Premultiplied source 0.25 over backdrop 0.5: colour 0.25 + 0.5 - 0.25 × 0.5 = 0.625, alpha 0.5
  // + 1 - 0.5 = 1.
  expectPixelNear(context.pixelAt(s.applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, b}}), 0, 0),
                  {0.625f, 0.625f, 0.625f, 1});
  // Multiply: colour 0.25 × 0.5 = 0.125, and alpha 0.5 × 1 = 0.5.
  expectPixelNear(context.pixelAt(s.applyingFilter("CIMultiplyCompositing", {{kCIInputBackgroundImageKey, b}}), 0, 0),
                  {0.125f, 0.125f, 0.125f, 0.5f});
}

TEST(FilterTest, VignetteFollowsItsWrittenFormula) {
  // factor = max(0, 1 - intensity (d / radius)^2), d = distance from the centre over the half-diagonal.
  const Image flat = makeImage(100, 50, [](int, int) { return grey(1); });
  const Image v = flat.applyingFilter("CIVignette", {{kCIInputIntensityKey, 1.2}, {kCIInputRadiusKey, 1.5}});
  Context context(1);
  const double half = 0.5 * std::hypot(100, 50);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{49, 24}, {0, 0}, {99, 25}, {70, 10}}) {
    // The +0.5 measures from pixel centres. At (0, 0): hypot(49.5, 24.5) / 55.90 ≈ 0.988, so f = 1
    // - 1.2 × (0.988 / 1.5)² ≈ 0.479.
    const double d = std::hypot(x + 0.5 - 50, y + 0.5 - 25) / half;
    const double f = std::max(0.0, 1 - 1.2 * (d / 1.5) * (d / 1.5));
    EXPECT_NEAR(context.pixelAt(v, x, y).r, f, 1e-4) << x << "," << y;
  }
}

TEST(FilterTest, GeneratorsAreInfiniteAndFixed) {
  Context context(1);
  // A generator takes no input image, so outputImage works without one.
  auto noise = Filter::make("CIRandomGenerator")->outputImage();
  ASSERT_TRUE(noise.has_value());
  EXPECT_TRUE(noise->extent().isInfinite());
  const auto a = context.renderPixels(*noise, {-50, 1000, -40, 1010});
  // Two renders of the same 10 by 10 window far from the origin must match exactly, so the noise
  // depends only on position.
  const auto b = context.renderPixels(*noise, {-50, 1000, -40, 1010});
  double sum[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i], b[i]);
    sum[0] += a[i].r, sum[1] += a[i].g, sum[2] += a[i].b, sum[3] += a[i].a;
    // The channels must differ from each other, so the noise is not grey.
    EXPECT_NE(a[i].r, a[i].g);
  }
  for (double s : sum)
    EXPECT_NEAR(s / a.size(), 0.5, 0.1);

  auto linear = Filter::make("CILinearGradient");
  linear->setValue("inputPoint0", Vector{0, 0});
  linear->setValue("inputPoint1", Vector{0, 10});
  linear->setValue("inputColor0", Color{1, 1, 1, 0.6});
  linear->setValue("inputColor1", Color{1, 1, 1, 0});
  const Image g = *linear->outputImage();
  expectPixelNear(context.pixelAt(g, 7, -100), grey(1, 0.6f));
  // The pixel centre at y 4.5 lies 0.45 of the way from point0 to point1, so alpha is 0.6 × (1 -
  // 0.45) = 0.6 × 0.55.
  expectPixelNear(context.pixelAt(g, 7, 4), grey(1, 0.6f * 0.55f));
  // Beyond point1 the gradient holds colour1, which is fully transparent.
  expectPixelNear(context.pixelAt(g, 7, 50), {0, 0, 0, 0});

  auto radial = Filter::make("CIRadialGradient");
  radial->setValue(kCIInputCenterKey, Vector{0, 0});
  radial->setValue("inputRadius0", 10);
  radial->setValue("inputRadius1", 20);
  const Image r = *radial->outputImage();  // white inside 10, black beyond 20
  expectPixelNear(context.pixelAt(r, 2, 2), grey(1));
  expectPixelNear(context.pixelAt(r, 100, 0), grey(0));
  // At centre (14.5, 0.5) the distance is ≈ 14.509, so t ≈ 0.451 and the value is 1 - t.
  EXPECT_NEAR(context.pixelAt(r, 14, 0).r, 1 - (std::hypot(14.5, 0.5) - 10) / 10, 1e-4);
}

TEST(FilterTest, RadialGradientRowsFollowTheRadiusAcrossWholeRows) {
  // Rows longer than the loops' blocks, of odd length and starting left of the centre, in translucent colours (the
  // output is premultiplied; channels of 0 and 1 are the same in every colour space), and the hard edge of equal
  // radii: every pixel as the formula gives it.
  Context context(2);
  struct Case {
    double r0, r1;
  };
  for (const Case c : {Case{12, 150}, Case{60, 60}}) {
    auto radial = Filter::make("CIRadialGradient");
    radial->setValue(kCIInputCenterKey, Vector{101.25, 7.5});
    radial->setValue("inputRadius0", c.r0);
    radial->setValue("inputRadius1", c.r1);
    radial->setValue("inputColor0", Color{1, 0, 1, 0.9});
    radial->setValue("inputColor1", Color{0, 1, 1, 0.2});
    // 203 columns starting at x = -3 and 3 rows; y0 is 0, which lets the index below use y × 203
    // directly.
    const PixelRect window{-3, 0, 200, 3};
    const auto px = context.renderPixels(*radial->outputImage(), window);
    ASSERT_EQ(px.size(), 203u * 3u);
    for (int y = window.y0; y < window.y1; ++y) {
      for (int x = window.x0; x < window.x1; ++x) {
        const double d = std::hypot(x + 0.5 - 101.25, y + 0.5 - 7.5);
        // Equal radii give a hard step: colour0 inside r0, colour1 from r0 on. Otherwise, for r0
        // 12 and r1 150, d = 81 gives t = 0.5, alpha 0.55 and expected {0.275, 0.275, 0.55, 0.55}.
        const double t = c.r1 == c.r0 ? (d < c.r0 ? 0 : 1) : std::clamp((d - c.r0) / (c.r1 - c.r0), 0.0, 1.0);
        const double a = 0.9 + (0.2 - 0.9) * t;
        // Colour is interpolated in straight form and then multiplied by the interpolated alpha;
        // blue is 1 in both colours, so it equals alpha.
        const Pixel expected{float((1 - t) * a), float(t * a), float(a), float(a)};
        const Pixel& got = px[std::size_t(y) * 203 + std::size_t(x - window.x0)];
        ASSERT_NEAR(got.r, expected.r, 2e-5) << x << "," << y << " r0 " << c.r0;
        ASSERT_NEAR(got.g, expected.g, 2e-5) << x << "," << y << " r0 " << c.r0;
        ASSERT_NEAR(got.b, expected.b, 2e-5) << x << "," << y << " r0 " << c.r0;
        ASSERT_NEAR(got.a, expected.a, 2e-5) << x << "," << y << " r0 " << c.r0;
      }
    }
  }
}

TEST(FilterTest, BlursGrowTheExtentAndMatchTheGaussianAtEverySigma) {
  Context context(2);
  // A single bright pixel: its blur must sum to it and have the Gaussian's spread, also where the engine blurs
  // on a reduced grid.
  for (double sigma : {0.6, 2.5, 6.0, 14.0}) {
    const Image dot = Image::constantColor({1, 1, 1, 1}).cropped({0, 0, 1, 1});
    const Image blurred = dot.gaussianBlurred(sigma);
    // The extent grows by 3σ on every side, while the window read below reaches about 4σ.
    EXPECT_EQ(blurred.extent(), dot.extent().grownBy(3 * sigma, 3 * sigma));
    // σ 2.5 gives r = 10 + 2 = 12, a 25 by 25 window centred on the dot.
    const int r = static_cast<int>(std::ceil(4 * sigma)) + 2;
    const auto px = context.renderPixels(blurred, {-r, -r, r + 1, r + 1});
    double total = 0, variance = 0;
    for (int y = -r; y <= r; ++y) {
      for (int x = -r; x <= r; ++x) {
        const double v = px[std::size_t(y + r) * std::size_t(2 * r + 1) + std::size_t(x + r)].a;
        total += v;
        // Accumulates the second moment in x, whose square root over the total is the measured
        // spread.
        variance += v * x * x;
      }
    }
    EXPECT_NEAR(total, 1.0, 0.03) << sigma;
    // The tolerance of 12% plus 0.1 allows for the small kernel at σ 0.6 and for the reduced grid
    // at large σ.
    EXPECT_NEAR(std::sqrt(variance / total), sigma, 0.12 * sigma + 0.1) << sigma;
  }
  // A wide edge blurred at sigma 6 on the reduced grid agrees with the exact full-resolution convolution.
  const Image edge = makeImage(200, 40, [](int x, int) { return grey(x < 100 ? 0.0f : 1.0f); }).clampedToExtent();
  const auto reduced = context.renderPixels(edge.gaussianBlurred(6).cropped({0, 0, 200, 40}), {60, 20, 140, 21});
  // Confirms that σ 6 really takes the reduced-grid path, so the comparison tests it.
  ASSERT_GT(detail::BlurNode::reductionFor(6), 1);
  for (int i = 0; i < 80; ++i) {
    const double x = 60 + i + 0.5 - 100;
    // A unit step at x = 100 blurred by σ gives Φ(x / σ) = 0.5 erfc(-x / (σ√2)), taken at pixel
    // centres 60.5 to 139.5.
    const double exact = 0.5 * std::erfc(-x / (6 * std::sqrt(2.0)));
    EXPECT_NEAR(reduced[std::size_t(i)].r, exact, 0.02) << i;
  }
}

TEST(FilterTest, CompositesMasksAndPerspectiveKeepTheirExtents) {
  Context context(1);
  const Image box = Image::constantColor({1, 0, 0, 1}).cropped({0, 0, 10, 10});
  const Image mask = makeImage(10, 10, [](int x, int) { return grey(x < 5 ? 1.0f : 0.0f); });
  const Image cut =
      box.applyingFilter("CIBlendWithMask", {{kCIInputBackgroundImageKey, Image()}, {kCIInputMaskImageKey, mask}});
  EXPECT_EQ(cut.extent(), (Rect{0, 0, 10, 10}));
  expectPixelNear(context.pixelAt(cut, 2, 2), {1, 0, 0, 1});
  expectPixelNear(context.pixelAt(cut, 7, 2), {0, 0, 0, 0});
  // Perspective onto a quad: extent is the quad's bounding box; its corners show the input's corners.
  const Image ramp = makeImage(10, 10, [](int x, int y) { return Pixel{x / 9.0f, y / 9.0f, 0, 1}; });
  auto filter = Filter::make("CIPerspectiveTransform");
  filter->setValue(kCIInputImageKey, ramp);
  filter->setValue("inputBottomLeft", Vector{0, 0});
  filter->setValue("inputBottomRight", Vector{20, 2});
  filter->setValue("inputTopRight", Vector{20, 18});
  filter->setValue("inputTopLeft", Vector{0, 20});
  const Image p = *filter->outputImage();
  // The quad's bounding box: x 0..20 from its corners, y 0..20 from top-left's 20.
  EXPECT_EQ(p.extent(), (Rect{0, 0, 20, 20}));
  EXPECT_NEAR(context.pixelAt(p, 0, 0).r, 0, 0.06);
  EXPECT_NEAR(context.pixelAt(p, 10, 10).r, 0.5, 0.08);
  EXPECT_GT(context.pixelAt(p, 17, 10).r, context.pixelAt(p, 10, 10).r + 0.2);
  EXPECT_NEAR(context.pixelAt(p, 10, 10).g, 0.5, 0.08);
  // At x 19.5 the bottom edge from (0, 0) to (20, 2) is at y ≈ 1.95, so the centre at y 0.5 lies
  // outside the quad.
  EXPECT_NEAR(context.pixelAt(p, 19, 0).a, 0, 1e-6) << "outside the quad";
  // Edges: flat areas give nothing, a unit step gives about 1 x intensity.
  const Image step = makeImage(10, 10, [](int x, int) { return grey(x < 5 ? 0.0f : 1.0f); }).clampedToExtent();
  const Image edges = step.applyingFilter("CIEdges", {{kCIInputIntensityKey, 2}});
  EXPECT_NEAR(context.pixelAt(edges, 1, 5).r, 0, 1e-6);
  // Pixels 4 and 5 each see the full 0-to-1 step, giving 1 × intensity 2.
  EXPECT_NEAR(context.pixelAt(edges, 4, 5).r, 2, 1e-5);  // both pixels beside the step see it whole
  EXPECT_NEAR(context.pixelAt(edges, 5, 5).r, 2, 1e-5);
  EXPECT_NEAR(context.pixelAt(edges, 5, 5).a, 1, 1e-6);
}

TEST(KernelTest, WarpAndColourKernelsRunTheirFunctionsWithTheirRegionOfInterest) {
  Context context(2);
  const Image ramp = makeImage(40, 4, [](int x, int) { return grey(x / 39.0f); });
  const Rect e = ramp.extent();
  // A row shift of +3 (sample 3 to the right) written both ways.
  auto general = WarpKernel::make("shift", [](Point p, std::span<const double> a) { return Point{p.x + a[0], p.y}; });
  auto separable = WarpKernel::makeSeparable("shiftRows", [](double, std::span<const double> a) { return a[0]; });
  ASSERT_TRUE(general && separable);
  // The output reads up to 3 pixels to its right, so the region of interest grows by 3 in x only.
  auto roi = [](const Rect& r) { return r.grownBy(3, 0); };
  // Clamping the ramp makes samples past x = 39 read column 39, hence min(x + 3, 39) below.
  const Image g = *general->apply(e, roi, ramp.clampedToExtent(), {3});
  const Image s = *separable->apply(e, roi, ramp.clampedToExtent(), {3});
  EXPECT_EQ(g.extent(), e);
  const auto gp = context.renderPixels(g, {0, 0, 40, 4});
  const auto sp = context.renderPixels(s, {0, 0, 40, 4});
  for (int x = 0; x < 40; ++x) {
    EXPECT_NEAR(gp[std::size_t(x)].r, std::min(x + 3, 39) / 39.0f, 1e-5) << x;  // clamped at the right edge
    EXPECT_NEAR(sp[std::size_t(x)].r, gp[std::size_t(x)].r, 1e-5) << x;
  }
  // The colour kernel is handed runs of n pixels and changes them in place.
  auto halve = ColorKernel::make("halve", [](Pixel* px, int n, std::span<const double>) {
    for (int i = 0; i < n; ++i)
      px[i].r *= 0.5f;
  });
  const Image h = *halve->apply(e, ramp);
  // At x = 39 the ramp is 1, so halving gives 0.5.
  EXPECT_NEAR(context.pixelAt(h, 39, 0).r, 0.5f, 1e-6);
}

TEST(KernelTest, UnavailableSeamMakesFiltersAndKernelsFail) {
  auto fn = [](Point p, std::span<const double>) { return p; };
  {
    // Names in the first list cannot be made. Names in the second can be made, but their output
    // fails; the seam lasts until the end of this block.
    ScopedUnavailable seam({"oldTVWave", "CIRandomGenerator"}, {"CIVignette", "thermalMap"});
    EXPECT_FALSE(WarpKernel::make("oldTVWave", fn).has_value());
    EXPECT_FALSE(Filter::make("CIRandomGenerator").has_value());
    auto vignette = Filter::make("CIVignette");
    ASSERT_TRUE(vignette.has_value());
    vignette->setValue(kCIInputImageKey, sample());
    EXPECT_FALSE(vignette->outputImage().has_value());
    // applyingFilter reports failed output as the empty image rather than as no value.
    EXPECT_TRUE(sample().applyingFilter("CIVignette").isEmpty());
    auto thermal = ColorKernel::make("thermalMap", [](Pixel*, int, std::span<const double>) {});
    ASSERT_TRUE(thermal.has_value());
    EXPECT_FALSE(thermal->apply(sample().extent(), sample()).has_value());
  }
  // Once the seam has left scope, the same names can be made again, while an unknown name never
  // can.
  EXPECT_TRUE(WarpKernel::make("oldTVWave", fn).has_value());
  EXPECT_TRUE(Filter::make("CIRandomGenerator").has_value());
  EXPECT_FALSE(Filter::make("CINoSuchFilter").has_value());
}

}  // namespace
}  // namespace vidlark::gfx
