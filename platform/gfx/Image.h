#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

class QImage;

namespace vidlark::gfx {

namespace detail {
class Node;
}

class FilterValue;
// Named filter parameters, e.g. {{kCIInputSaturationKey, 0.0}, {"inputColor0", Color{0.01, 0.02, 0.07}}}.
using FilterParameters = std::vector<std::pair<std::string, FilterValue>>;

// An image with Core Image's meaning: an immutable recipe, not pixels. Building one (filters, crops, transforms,
// composites) costs nothing; pixels are computed only when a Context renders it, and then only where the render
// needs them. Copies are cheap and share the recipe.
//
// Semantics (the engine's working space is linear light, sRGB primaries, float RGBA premultiplied, not clamped):
// - Coordinates: y up, origin at the bottom-left, one unit per output pixel, pixel centres at i + 0.5.
// - Every image has an extent. Outside its extent an image is transparent. Generators (constant colours, noise,
//   gradients) and clamped images have an infinite extent. The empty image has the null extent.
// - Crop intersects the extent and cuts at pixel centres; transforms map it (bilinear sampling, transparent
//   outside the source); composites take the union; a blur grows it by 3 sigma.
// - Consecutive affine transforms fold into one before sampling; whole-pixel moves copy nothing.
class Image {
 public:
  // The empty image (Core Image's emptyImage): null extent, transparent everywhere.
  Image();
  static Image empty() { return Image(); }

  // An infinite image of one colour (sRGB colour, straight alpha; linearised and premultiplied here).
  static Image constantColor(const Color& color);

  // A BGRA8 picture (premultiplied, sRGB, rows top first, `stride` bytes apart) wrapped without copying; the bytes
  // must stay valid and unchanged while `owner` lives, and every copy of the image (and of images made from it)
  // holds `owner`. Extent 0, 0, width, height. Pixels are linearised when a render reads them. Bad sizes give the
  // empty image.
  static Image fromBGRA8(const std::uint8_t* data, int width, int height, int stride,
                         std::shared_ptr<const void> owner);

  // A QImage layer (rows top first) wrapped without copying when it is Format_ARGB32_Premultiplied (otherwise
  // converted once). Its bottom row lands on y = origin.y; extent origin.x, origin.y, width, height. A null
  // QImage gives the empty image. Grey images (masks) become grey with alpha 1.
  static Image fromQImage(const QImage& image, Point origin = {});

  // Working-space pixels (linear, premultiplied), bottom row first, extent 0, 0, width, height. For tests,
  // tools and kept pictures; `pixels.size()` must be width * height, else the result is empty.
  static Image fromPixels(int width, int height, std::vector<Pixel> pixels);

  Rect extent() const;
  // True for the empty image and for anything with no area.
  bool isEmpty() const { return extent().isEmpty(); }

  // imageByCroppingToRect: the part inside `rect` (pixels whose centre lies inside it), extent intersected.
  Image cropped(const Rect& rect) const;
  // imageByClampingToExtent: infinite, each point outside shows the nearest edge pixel.
  Image clampedToExtent() const;
  // The rows of the image repeated upwards and downwards without end: row y shows row y0 + (y - y0) mod h of the
  // image, for the pixels [y0, y0 + h) that the extent covers. Infinite; columns outside the extent stay
  // transparent. For patterns that scroll and wrap (a view of whole rows copies nothing where it does not wrap).
  Image tiledVertically() const;
  // imageByApplyingTransform: maps the picture (and its extent) by `transform`.
  Image transformed(const Affine& transform) const;
  // imageByApplyingGaussianBlurWithSigma (the same as CIGaussianBlur with inputRadius = sigma). Transparency
  // outside the extent is blurred in; clamp first to avoid dark edges. Sigma <= 0 returns the image.
  Image gaussianBlurred(double sigma) const;
  // imageByCompositingOverImage: this over `background` (source-over).
  Image compositedOver(const Image& background) const;
  // `band`'s pixels in the rows under y = `row` and this image's from `row` up, each only in its own rows: an opaque
  // band (such as a bar) laid over the bottom rows, without the rows it hides being worked out or the two being
  // copied into one picture at the end of a render.
  Image withBandBelow(const Image& band, int row) const;
  // imageByApplyingFilter:withInputParameters: this image as inputImage of the named filter (see Filter.h for the
  // names and their parameters). An unknown or unavailable filter, or one without output, gives the empty image.
  Image applyingFilter(std::string_view name, const FilterParameters& parameters) const;
  Image applyingFilter(std::string_view name) const;

  // The engine's recipe node (for the engine itself and its tests).
  const std::shared_ptr<const detail::Node>& node() const { return node_; }
  explicit Image(std::shared_ptr<const detail::Node> node);

 private:
  std::shared_ptr<const detail::Node> node_;
};

// One filter parameter: a number, a vector, a colour or an image.
class FilterValue {
 public:
  FilterValue(double v) : value_(v) {}
  FilterValue(int v) : value_(static_cast<double>(v)) {}
  FilterValue(const Vector& v) : value_(v) {}
  FilterValue(const Color& c) : value_(c) {}
  FilterValue(const Image& image) : value_(image) {}

  const double* number() const { return std::get_if<double>(&value_); }
  const Vector* vector() const { return std::get_if<Vector>(&value_); }
  const Color* color() const { return std::get_if<Color>(&value_); }
  const Image* image() const { return std::get_if<Image>(&value_); }

 private:
  std::variant<double, Vector, Color, Image> value_;
};

}  // namespace vidlark::gfx
