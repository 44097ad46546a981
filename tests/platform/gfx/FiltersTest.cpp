/*
 * Checks the filter registry and the typed helpers in filters. Filter::names must list 21 sorted,
 * unique names, each making a filter of its own name, while near misses make nothing. A misspelt
 * key is stored but changes no pixels. Each typed helper must give the same extent and pixels as
 * the named filter with the same parameters. Under ScopedUnavailable, helpers returning Image give
 * the empty image and those returning std::optional give nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/Unavailable.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace vidlark::gfx {
namespace {

using test::makeImage;

Image sample() {
  // Premultiplied, with the extent at x -4..4, y -3..3.
  return makeImage(9, 7,
                   [](int x, int y) {
                     const float a = 0.3f + 0.1f * float((x + 2 * y) % 7);
                     return Pixel{0.1f * x * a, 0.12f * y * a, (0.9f - 0.08f * x) * a, a};
                   })
      .transformed(Affine::translation(-4, -3));
}

Image otherSample() {
  // Its extent, x -3..5, y -3..3, only partly overlaps sample(), so composites and the
  // displacement case see both images alone and together.
  return makeImage(9, 7, [](int x, int y) { return test::grey(float((x * y) % 5) / 4, 0.5f + 0.05f * x); })
      .transformed(Affine::translation(-3, -3));
}

TEST(FilterTest, EveryNameMakesItsOwnFilterAndNearMissesMakeNothing) {
  const auto& names = Filter::names();
  ASSERT_EQ(names.size(), 21u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // A sorted list with no equal neighbours has no duplicates at all.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    const auto filter = Filter::make(name);
    ASSERT_TRUE(filter.has_value()) << name;
    EXPECT_EQ(filter->name(), name);
  }
  // Empty, prefix only, wrong case, trailing space, missing prefix, extra letter, and two names
  // sorting next to the ends of the list.
  for (const char* miss : {"", "CI", "CIGaussianblur", "CIGaussianBlur ", "GaussianBlur", "CIVignettes", "CIA", "CIZ"})
    EXPECT_FALSE(Filter::make(miss).has_value()) << '"' << miss << '"';
}

TEST(FilterTest, UnknownKeysAreKeptAndIgnored) {
  auto plain = Filter::make(filterName::colorControls);
  auto extra = Filter::make(filterName::colorControls);
  ASSERT_TRUE(plain && extra);
  for (Filter* f : {&*plain, &*extra}) {
    f->setValue(kCIInputImageKey, sample());
    f->setValue(kCIInputSaturationKey, 0.3);
  }
  // The misspelt key is kept and can be read back as 5.0, yet the render below must equal the
  // filter without it.
  extra->setValue("inputSaturaton", 5.0);
  ASSERT_NE(extra->value("inputSaturaton"), nullptr);
  EXPECT_EQ(*extra->value("inputSaturaton")->number(), 5.0);
  Context context(1);
  const PixelRect area{-4, -3, 5, 4};
  EXPECT_EQ(context.renderPixels(*extra->outputImage(), area), context.renderPixels(*plain->outputImage(), area));
}

// One typed helper call paired with the filter and parameters that should give the same image.
struct HelperCase {
  std::string what;
  // Returns std::optional so that helpers giving an Image and helpers giving an optional fit the
  // same slot.
  std::function<std::optional<Image>()> typed;
  std::string name;
  FilterParameters parameters;  // inputImage is the sample unless given
  // False for generators, which take no input image.
  bool withInput = true;
};

// The typed helpers against the filters made by name, with parameters away from the defaults (a swapped or
// misnamed key shows) and with the defaults (a default that differs shows).
TEST(FiltersTest, TypedHelpersGiveWhatTheNamedFiltersGive) {
  using namespace filters;
  const Image in = sample();
  const Image other = otherSample();
  // Named-only cases such as invert or displacement rely on the non-default parameters alone,
  // while the defaults cases catch helper defaults that differ from the filter's own.
  const std::vector<HelperCase> cases = {
      {"controls",
       [&] { return colorControls(in, {.saturation = 0.3, .brightness = 0.1, .contrast = 1.4}); },
       "CIColorControls",
       {{kCIInputSaturationKey, 0.3}, {kCIInputBrightnessKey, 0.1}, {kCIInputContrastKey, 1.4}}},
      {"controls, defaults", [&] { return colorControls(in, {}); }, "CIColorControls", {}},
      {"matrix",
       [&] {
         return colorMatrix(in, {.red = {0.9, 0.1, 0, 0},
                                 .green = {0, 0.8, 0.2, 0},
                                 .blue = {0.1, 0, 0.7, 0.1},
                                 .alpha = {0, 0, 0, 0.9},
                                 .bias = {0.01, 0.02, 0.03, 0}});
       },
       "CIColorMatrix",
       {{"inputRVector", Vector{0.9, 0.1, 0, 0}},
        {"inputGVector", Vector{0, 0.8, 0.2, 0}},
        {"inputBVector", Vector{0.1, 0, 0.7, 0.1}},
        {"inputAVector", Vector{0, 0, 0, 0.9}},
        {"inputBiasVector", Vector{0.01, 0.02, 0.03, 0}}}},
      {"matrix, defaults", [&] { return colorMatrix(in, {}); }, "CIColorMatrix", {}},
      {"monochrome",
       [&] {
         return colorMonochrome(in, {.color = {0.2, 0.9, 0.4, 1}, .intensity = 0.7});
       },
       "CIColorMonochrome",
       {{kCIInputColorKey, Color{0.2, 0.9, 0.4, 1}}, {kCIInputIntensityKey, 0.7}}},
      {"monochrome, defaults", [&] { return colorMonochrome(in, {}); }, "CIColorMonochrome", {}},
      {"false colour",
       [&] {
         return falseColor(in, {.color0 = {0, 0.1, 0.2, 0.5}, .color1 = {1, 0.5, 0, 1}});
       },
       "CIFalseColor",
       {{"inputColor0", Color{0, 0.1, 0.2, 0.5}}, {"inputColor1", Color{1, 0.5, 0, 1}}}},
      {"false colour, defaults", [&] { return falseColor(in, {}); }, "CIFalseColor", {}},
      {"invert", [&] { return colorInvert(in); }, "CIColorInvert", {}},
      {"gamma", [&] { return gammaAdjust(in, 0.7); }, "CIGammaAdjust", {{"inputPower", 0.7}}},
      {"hue", [&] { return hueAdjust(in, 0.8); }, "CIHueAdjust", {{kCIInputAngleKey, 0.8}}},
      {"vignette",
       [&] { return vignette(in, {.intensity = 1.3, .radius = 0.9}); },
       "CIVignette",
       {{kCIInputIntensityKey, 1.3}, {kCIInputRadiusKey, 0.9}}},
      {"bloom",
       [&] { return bloom(in, {.radius = 2, .intensity = 0.4}); },
       "CIBloom",
       {{kCIInputRadiusKey, 2.0}, {kCIInputIntensityKey, 0.4}}},
      {"bloom, defaults", [&] { return bloom(in, {}); }, "CIBloom", {}},
      {"edges", [&] { return edges(in, 1.5); }, "CIEdges", {{kCIInputIntensityKey, 1.5}}},
      {"blur", [&] { return gaussianBlur(in, 1.2); }, "CIGaussianBlur", {{kCIInputRadiusKey, 1.2}}},
      {"displacement",
       [&] { return displacementDistortion(in, other, 3); },
       "CIDisplacementDistortion",
       {{"inputDisplacementImage", other}, {kCIInputScaleKey, 3.0}}},
      {"source over",
       [&] { return sourceOver(in, other); },
       "CISourceOverCompositing",
       {{kCIInputBackgroundImageKey, other}}},
      {"screen", [&] { return screenBlend(in, other); }, "CIScreenBlendMode", {{kCIInputBackgroundImageKey, other}}},
      {"multiply", [&] { return multiply(in, other); }, "CIMultiplyCompositing", {{kCIInputBackgroundImageKey, other}}},
      {"mask",
       [&] {
         return blendWithMask(in, Image::constantColor({0, 0, 1, 1}), other);
       },
       "CIBlendWithMask",
       {{kCIInputBackgroundImageKey, Image::constantColor({0, 0, 1, 1})}, {kCIInputMaskImageKey, other}}},
      {"perspective",
       [&] {
         return perspectiveTransform(
             in, {.topLeft = {-3, 5}, .topRight = {6, 4}, .bottomRight = {5, -3}, .bottomLeft = {-4, -2}});
       },
       "CIPerspectiveTransform",
       {{"inputTopLeft", Vector{-3, 5}},
        {"inputTopRight", Vector{6, 4}},
        {"inputBottomRight", Vector{5, -3}},
        {"inputBottomLeft", Vector{-4, -2}}}},
      {"noise", [] { return randomNoise(); }, "CIRandomGenerator", {}, false},
      {"constant",
       [] {
         return constantColor({0.2, 0.4, 0.6, 0.8});
       },
       "CIConstantColorGenerator",
       {{kCIInputColorKey, Color{0.2, 0.4, 0.6, 0.8}}},
       false},
      {"linear gradient",
       [] {
         return linearGradient({.point0 = {-2, 0}, .point1 = {4, 3}, .color0 = {1, 0, 0, 1}, .color1 = {0, 0, 1, 0.5}});
       },
       "CILinearGradient",
       {{"inputPoint0", Vector{-2, 0}},
        {"inputPoint1", Vector{4, 3}},
        {"inputColor0", Color{1, 0, 0, 1}},
        {"inputColor1", Color{0, 0, 1, 0.5}}},
       false},
      {"radial gradient",
       [] {
         return radialGradient(
             {.center = {1, 1}, .radius0 = 1, .radius1 = 4, .color0 = {0, 1, 0, 1}, .color1 = {1, 1, 1, 0}});
       },
       "CIRadialGradient",
       {{kCIInputCenterKey, Vector{1, 1}},
        {"inputRadius0", 1.0},
        {"inputRadius1", 4.0},
        {"inputColor0", Color{0, 1, 0, 1}},
        {"inputColor1", Color{1, 1, 1, 0}}},
       false},
  };
  Context context(1);
  // Wider than both samples' extents, so any extent difference shows up as pixels that differ.
  const PixelRect area{-6, -5, 8, 7};
  for (const HelperCase& c : cases) {
    auto filter = Filter::make(c.name);
    ASSERT_TRUE(filter.has_value()) << c.what;
    if (c.withInput)
      filter->setValue(kCIInputImageKey, in);
    for (const auto& [key, value] : c.parameters)
      filter->setValue(key, value);
    const std::optional<Image> named = filter->outputImage();
    const std::optional<Image> typed = c.typed();
    ASSERT_TRUE(named && typed) << c.what;
    EXPECT_FALSE(typed->isEmpty()) << c.what;
    // Both the extent and the exact pixels must match, not merely come close.
    EXPECT_EQ(typed->extent(), named->extent()) << c.what;
    EXPECT_EQ(context.renderPixels(*typed, area), context.renderPixels(*named, area)) << c.what;
  }
}

TEST(FiltersTest, UnavailableFiltersGiveTheEmptyImageOrNothing) {
  // colorControls and vignette return Image, and randomNoise and perspectiveTransform return
  // optional, so each return type meets both ways of failing.
  ScopedUnavailable seam({"CIColorControls", "CIRandomGenerator"}, {"CIPerspectiveTransform", "CIVignette"});
  EXPECT_TRUE(filters::colorControls(sample(), {.saturation = 0}).isEmpty());
  EXPECT_TRUE(filters::vignette(sample(), {.intensity = 1}).isEmpty());
  EXPECT_FALSE(filters::randomNoise().has_value());
  EXPECT_FALSE(filters::perspectiveTransform(sample(), {}).has_value());
  // gammaAdjust is not on either list, so it still works while the seam is active.
  EXPECT_FALSE(filters::gammaAdjust(sample(), 0.5).isEmpty());
}

}  // namespace
}  // namespace vidlark::gfx
