/*
 * Gives each built-in filter a typed function that makes the filter by name, sets every parameter
 * from its arguments and reads the output. All of them pass through `output`, which returns
 * nothing when the filter cannot be made or gives no output. Most wrap that result in
 * `outputOrEmpty` and give the empty image instead; the perspective transform and the generators
 * return the optional itself. Each call makes a fresh Filter, so no state is kept between calls.
 */
#include "platform/gfx/Filters.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/gfx/Filter.h"

namespace vidlark::gfx::filters {

namespace {

using Values = std::initializer_list<std::pair<std::string_view, FilterValue>>;

// The named filter's output with these values set, or nothing when it cannot be made or gives none.
std::optional<Image> output(std::string_view name, Values values) {
  // Lookup and the availability check both happen here; an unknown or unavailable name ends the
  // call before any value is set.
  auto filter = Filter::make(name);
  if (!filter)
    return std::nullopt;
  // Set in list order; a key listed twice keeps its last value, because setValue overwrites.
  for (const auto& [key, value] : values)
    filter->setValue(key, value);
  // The filter is a local, but the Image it returns is returned by value and so outlives it.
  return filter->outputImage();
}

// Both failure cases collapse into the empty image here, so callers of these wrappers cannot tell
// "unavailable" from "no output".
Image outputOrEmpty(std::string_view name, Values values) {
  return output(name, values).value_or(Image());
}

// Only x and y are filled in, which is all Filter::point reads back for a position.
Vector vectorOf(const Point& p) {
  return {p.x, p.y};
}

}  // namespace

// Every parameter is passed explicitly, so the Filter's own fallbacks never apply. The struct's
// defaults must match them for a default-built ColorControls to mean "unchanged".
Image colorControls(const Image& image, const ColorControls& c) {
  return outputOrEmpty(filterName::colorControls, {{kCIInputImageKey, image},
                                                   {kCIInputSaturationKey, c.saturation},
                                                   {kCIInputBrightnessKey, c.brightness},
                                                   {kCIInputContrastKey, c.contrast}});
}

Image colorMatrix(const Image& image, const ColorMatrix& m) {
  // All five rows are always set, so the Filter's identity fallbacks never apply here.
  return outputOrEmpty(filterName::colorMatrix, {{kCIInputImageKey, image},
                                                 {"inputRVector", m.red},
                                                 {"inputGVector", m.green},
                                                 {"inputBVector", m.blue},
                                                 {"inputAVector", m.alpha},
                                                 {"inputBiasVector", m.bias}});
}

Image colorMonochrome(const Image& image, const ColorMonochrome& m) {
  return outputOrEmpty(filterName::colorMonochrome,
                       {{kCIInputImageKey, image}, {kCIInputColorKey, m.color}, {kCIInputIntensityKey, m.intensity}});
}

Image falseColor(const Image& image, const FalseColor& colors) {
  return outputOrEmpty(filterName::falseColor,
                       {{kCIInputImageKey, image}, {"inputColor0", colors.color0}, {"inputColor1", colors.color1}});
}

Image colorInvert(const Image& image) {
  return outputOrEmpty(filterName::colorInvert, {{kCIInputImageKey, image}});
}

Image gammaAdjust(const Image& image, double power) {
  return outputOrEmpty(filterName::gammaAdjust, {{kCIInputImageKey, image}, {"inputPower", power}});
}

Image hueAdjust(const Image& image, double angle) {
  return outputOrEmpty(filterName::hueAdjust, {{kCIInputImageKey, image}, {kCIInputAngleKey, angle}});
}

Image vignette(const Image& image, const Vignette& v) {
  return outputOrEmpty(filterName::vignette,
                       {{kCIInputImageKey, image}, {kCIInputIntensityKey, v.intensity}, {kCIInputRadiusKey, v.radius}});
}

Image bloom(const Image& image, const Bloom& b) {
  return outputOrEmpty(filterName::bloom,
                       {{kCIInputImageKey, image}, {kCIInputRadiusKey, b.radius}, {kCIInputIntensityKey, b.intensity}});
}

Image edges(const Image& image, double intensity) {
  return outputOrEmpty(filterName::edges, {{kCIInputImageKey, image}, {kCIInputIntensityKey, intensity}});
}

Image gaussianBlur(const Image& image, double radius) {
  return outputOrEmpty(filterName::gaussianBlur, {{kCIInputImageKey, image}, {kCIInputRadiusKey, radius}});
}

Image displacementDistortion(const Image& image, const Image& displacement, double scale) {
  // The displacement image is always set, so the filter's "missing map gives nothing" case cannot
  // come from this call.
  return outputOrEmpty(
      filterName::displacementDistortion,
      {{kCIInputImageKey, image}, {"inputDisplacementImage", displacement}, {kCIInputScaleKey, scale}});
}

Image sourceOver(const Image& top, const Image& bottom) {
  return outputOrEmpty(filterName::sourceOverCompositing,
                       {{kCIInputImageKey, top}, {kCIInputBackgroundImageKey, bottom}});
}

Image screenBlend(const Image& top, const Image& bottom) {
  return outputOrEmpty(filterName::screenBlendMode, {{kCIInputImageKey, top}, {kCIInputBackgroundImageKey, bottom}});
}

Image multiply(const Image& top, const Image& bottom) {
  return outputOrEmpty(filterName::multiplyCompositing,
                       {{kCIInputImageKey, top}, {kCIInputBackgroundImageKey, bottom}});
}

Image blendWithMask(const Image& image, const Image& background, const Image& mask) {
  return outputOrEmpty(
      filterName::blendWithMask,
      {{kCIInputImageKey, image}, {kCIInputBackgroundImageKey, background}, {kCIInputMaskImageKey, mask}});
}

std::optional<Image> perspectiveTransform(const Image& image, const Quad& quad) {
  // The input is always set, so a missing input is not a cause; nothing comes back only when the
  // filter is unavailable or its output is refused.
  return output(filterName::perspectiveTransform, {{kCIInputImageKey, image},
                                                   {"inputTopLeft", vectorOf(quad.topLeft)},
                                                   {"inputTopRight", vectorOf(quad.topRight)},
                                                   {"inputBottomRight", vectorOf(quad.bottomRight)},
                                                   {"inputBottomLeft", vectorOf(quad.bottomLeft)}});
}

std::optional<Image> randomNoise() {
  // An empty list: the generator takes no parameters.
  return output(filterName::randomGenerator, {});
}

std::optional<Image> constantColor(const Color& color) {
  // Only the colour is set; any other keys would be ignored by this filter.
  return output(filterName::constantColorGenerator, {{kCIInputColorKey, color}});
}

std::optional<Image> linearGradient(const LinearGradient& g) {
  return output(filterName::linearGradient, {{"inputPoint0", vectorOf(g.point0)},
                                             {"inputPoint1", vectorOf(g.point1)},
                                             {"inputColor0", g.color0},
                                             {"inputColor1", g.color1}});
}

std::optional<Image> radialGradient(const RadialGradient& g) {
  // The radii are plain numbers, while the centre travels as a 2-vector like the other positions.
  return output(filterName::radialGradient, {{kCIInputCenterKey, vectorOf(g.center)},
                                             {"inputRadius0", g.radius0},
                                             {"inputRadius1", g.radius1},
                                             {"inputColor0", g.color0},
                                             {"inputColor1", g.color1}});
}

}  // namespace vidlark::gfx::filters
