#pragma once

#include <array>
#include <optional>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

// The built-in filters as typed calls, so that a misspelt filter or parameter fails to compile. Each is a thin
// wrapper over the filter of that name (Filter.h documents what each computes), with its parameters as arguments
// whose defaults are the filter's own. Like Image::applyingFilter, a filter that is unavailable or gives no output
// gives the empty image; the generators and the perspective transform give nothing instead, for callers that fall
// back.
namespace vidlark::gfx::filters {

struct ColorControls {
  double saturation = 1;
  double brightness = 0;
  double contrast = 1;
};
Image colorControls(const Image& image, const ColorControls& controls);

// Rows dotted with the straight (r, g, b, a), plus the bias.
struct ColorMatrix {
  Vector red{1, 0, 0, 0};
  Vector green{0, 1, 0, 0};
  Vector blue{0, 0, 1, 0};
  Vector alpha{0, 0, 0, 1};
  Vector bias{0, 0, 0, 0};
};
Image colorMatrix(const Image& image, const ColorMatrix& matrix);

struct ColorMonochrome {
  Color color{0.6, 0.45, 0.3, 1};
  double intensity = 1;
};
Image colorMonochrome(const Image& image, const ColorMonochrome& monochrome);

struct FalseColor {
  Color color0{0.3, 0, 0, 1};
  Color color1{1, 0.9, 0.8, 1};
};
Image falseColor(const Image& image, const FalseColor& colors);

Image colorInvert(const Image& image);
Image gammaAdjust(const Image& image, double power);
// Angle in radians.
Image hueAdjust(const Image& image, double angle);

struct Vignette {
  double intensity = 0;
  double radius = 1;
};
Image vignette(const Image& image, const Vignette& vignette);

struct Bloom {
  double radius = 10;
  double intensity = 0.5;
};
Image bloom(const Image& image, const Bloom& bloom);

Image edges(const Image& image, double intensity);
// The radius is the Gaussian's sigma.
Image gaussianBlur(const Image& image, double radius);
Image displacementDistortion(const Image& image, const Image& displacement, double scale);

// `top` over, screened with or multiplied with `bottom`.
Image sourceOver(const Image& top, const Image& bottom);
Image screenBlend(const Image& top, const Image& bottom);
Image multiply(const Image& top, const Image& bottom);
// `image` where the mask's luma is 1, `background` where it is 0.
Image blendWithMask(const Image& image, const Image& background, const Image& mask);

// The input's extent drawn into the quadrilateral.
struct Quad {
  Point topLeft, topRight, bottomRight, bottomLeft;
};
std::optional<Image> perspectiveTransform(const Image& image, const Quad& quad);

std::optional<Image> randomNoise();
std::optional<Image> constantColor(const Color& color);

struct LinearGradient {
  Point point0{0, 0};
  Point point1{200, 200};
  Color color0{1, 1, 1, 1};
  Color color1{0, 0, 0, 1};
};
std::optional<Image> linearGradient(const LinearGradient& gradient);

struct RadialGradient {
  Point center{150, 150};
  double radius0 = 5;
  double radius1 = 100;
  Color color0{1, 1, 1, 1};
  Color color1{0, 0, 0, 1};
};
std::optional<Image> radialGradient(const RadialGradient& gradient);

}  // namespace vidlark::gfx::filters
