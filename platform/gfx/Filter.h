#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Image.h"

namespace vidlark::gfx {

// Core Image's parameter keys, by their constants' names.
inline constexpr const char* kCIInputImageKey = "inputImage";
inline constexpr const char* kCIInputBackgroundImageKey = "inputBackgroundImage";
inline constexpr const char* kCIInputMaskImageKey = "inputMaskImage";
inline constexpr const char* kCIInputSaturationKey = "inputSaturation";
inline constexpr const char* kCIInputBrightnessKey = "inputBrightness";
inline constexpr const char* kCIInputContrastKey = "inputContrast";
inline constexpr const char* kCIInputIntensityKey = "inputIntensity";
inline constexpr const char* kCIInputRadiusKey = "inputRadius";
inline constexpr const char* kCIInputColorKey = "inputColor";
inline constexpr const char* kCIInputAngleKey = "inputAngle";
inline constexpr const char* kCIInputScaleKey = "inputScale";
inline constexpr const char* kCIInputCenterKey = "inputCenter";

// The filters' names, each spelt once here (the typed helpers in Filters.h use them).
namespace filterName {
inline constexpr std::string_view blendWithMask = "CIBlendWithMask";
inline constexpr std::string_view bloom = "CIBloom";
inline constexpr std::string_view colorControls = "CIColorControls";
inline constexpr std::string_view colorInvert = "CIColorInvert";
inline constexpr std::string_view colorMatrix = "CIColorMatrix";
inline constexpr std::string_view colorMonochrome = "CIColorMonochrome";
inline constexpr std::string_view constantColorGenerator = "CIConstantColorGenerator";
inline constexpr std::string_view displacementDistortion = "CIDisplacementDistortion";
inline constexpr std::string_view edges = "CIEdges";
inline constexpr std::string_view falseColor = "CIFalseColor";
inline constexpr std::string_view gammaAdjust = "CIGammaAdjust";
inline constexpr std::string_view gaussianBlur = "CIGaussianBlur";
inline constexpr std::string_view hueAdjust = "CIHueAdjust";
inline constexpr std::string_view linearGradient = "CILinearGradient";
inline constexpr std::string_view multiplyCompositing = "CIMultiplyCompositing";
inline constexpr std::string_view perspectiveTransform = "CIPerspectiveTransform";
inline constexpr std::string_view radialGradient = "CIRadialGradient";
inline constexpr std::string_view randomGenerator = "CIRandomGenerator";
inline constexpr std::string_view screenBlendMode = "CIScreenBlendMode";
inline constexpr std::string_view sourceOverCompositing = "CISourceOverCompositing";
inline constexpr std::string_view vignette = "CIVignette";
}  // namespace filterName

// A built-in filter made by name (CIFilter filterWithName:), its parameters set one by one (setValue:forKey:),
// its output read at the end (outputImage). Parameters not set keep Core Image's defaults. Numbers may be given
// as int or double; colours are sRGB Color values, positions and matrix rows Vector values.
//
// Filters and their parameters (all computed in the working space, see Image.h; colour filters unpremultiply,
// change the colour and premultiply again; nothing is clamped unless said):
// - "CIColorControls": inputSaturation 1, inputBrightness 0, inputContrast 1. Saturation mixes with the luma
//   (Rec. 709 weights), then contrast (c - 0.5) k + 0.5, then brightness is added.
// - "CIColorMatrix": inputRVector (1,0,0,0), inputGVector (0,1,0,0), inputBVector (0,0,1,0), inputAVector
//   (0,0,0,1), inputBiasVector (0,0,0,0); each output channel is its row dotted with (r, g, b, a), plus the bias.
// - "CIColorMonochrome": inputColor (0.6, 0.45, 0.3), inputIntensity 1: mix(c, luma x colour, intensity).
// - "CIFalseColor": inputColor0 (0.3, 0, 0), inputColor1 (1, 0.9, 0.8): mix(colour0, colour1, luma clamped to
//   0...1), alpha included (the colours' alpha times the pixel's).
// - "CIColorInvert": 1 - c.
// - "CIGammaAdjust": inputPower 1: c^power (sign kept).
// - "CIHueAdjust": inputAngle 0 (radians): rotation of the colour about the grey axis.
// - "CIVignette": inputIntensity 0, inputRadius 1: colour times max(0, 1 - intensity (d / radius)^2), d the
//   distance from the extent's centre divided by the extent's half-diagonal (1 at the corners).
// - "CIBloom": inputRadius 10, inputIntensity 0.5: c + intensity x blur(c, sigma = radius) for colour, alpha
//   a + (1 - a) min(1, intensity x blurred alpha); extent grows as the blur's.
// - "CIEdges": inputIntensity 1: Sobel gradient magnitude per colour channel (a unit step gives 1) times the
//   intensity; alpha kept.
// - "CIGaussianBlur": inputRadius 10 (the sigma); extent grows by 3 sigma.
// - "CIDisplacementDistortion": inputDisplacementImage (required), inputScale 50: each pixel shows the input at
//   p + scale (m.r - 0.5, m.g - 0.5), m the map's straight colour clamped to 0...1.
// - "CIRandomGenerator": no inputs; infinite; four independent values in [0, 1) per pixel, alpha included, fixed.
// - "CILinearGradient": inputPoint0 (0, 0), inputPoint1 (200, 200), inputColor0 white, inputColor1 black.
// - "CIRadialGradient": inputCenter (150, 150), inputRadius0 5, inputRadius1 100, inputColor0 white,
//   inputColor1 black. Gradients mix the straight linear colours and premultiply; infinite.
// - "CIConstantColorGenerator": inputColor (black); infinite.
// - "CISourceOverCompositing", "CIScreenBlendMode" (s + b - s b), "CIMultiplyCompositing" (s b, every channel):
//   inputImage over/with inputBackgroundImage (required).
// - "CIBlendWithMask": inputImage, inputBackgroundImage, inputMaskImage: b + (s - b) m, m the mask's luma
//   clamped to 0...1 (0 outside the mask). A missing background or mask counts as the empty image.
// - "CIPerspectiveTransform": inputTopLeft, inputTopRight, inputBottomRight, inputBottomLeft (Core Image's
//   defaults (118, 484), (646, 507), (548, 140), (155, 153)): the input's extent drawn into that quadrilateral.
class Filter {
 public:
  // The filter, or nothing for an unknown name or one made unavailable (ScopedUnavailable).
  static std::optional<Filter> make(std::string_view name);
  // Every filter's name, sorted.
  static const std::vector<std::string>& names();

  const std::string& name() const { return name_; }
  // Keys the filter does not know are kept and ignored.
  void setValue(std::string_view key, const FilterValue& value);
  const FilterValue* value(std::string_view key) const;

  // The result, or nothing when a required input is missing or the seam says so.
  std::optional<Image> outputImage() const;

 private:
  struct Entry;
  static const std::vector<Entry>& table();

  Filter(std::string name, const Entry& entry) : name_(std::move(name)), entry_(&entry) {}
  double number(std::string_view key, double fallback) const;
  Vector vector(std::string_view key, const Vector& fallback) const;
  Color color(std::string_view key, const Color& fallback) const;
  const Image* image(std::string_view key) const;
  Point point(std::string_view key, const Vector& fallback) const;

  std::string name_;
  const Entry* entry_;  // found once, by make
  FilterParameters values_;
};

}  // namespace vidlark::gfx
