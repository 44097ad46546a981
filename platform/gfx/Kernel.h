#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::gfx {

// Which source rectangle a destination rectangle of a warp needs (Core Image's region-of-interest callback).
using RoiCallback = std::function<Rect(const Rect& destination)>;

// A custom warp kernel (CIWarpKernel), written as a C++ function instead of kernel-language source. `destination`
// is the centre of the pixel being produced (destCoord()); the function returns the point of the input to sample
// (bilinearly). Arguments are the kernel's parameters in order.
class WarpKernel {
 public:
  using Function = std::function<Point(Point destination, std::span<const double> arguments)>;
  using Shift = std::function<double(double coordinate, std::span<const double> arguments)>;

  // A general warp. Gives nothing when the name has been made unavailable (ScopedUnavailable).
  static std::optional<WarpKernel> make(std::string name, Function function);
  // A separable warp, source = (x + shiftXOfY(y), y + shiftYOfX(x)); either shift may be empty. Much cheaper: each
  // shift is computed once per row or column, and a warp with only shiftXOfY moves whole rows.
  static std::optional<WarpKernel> makeSeparable(std::string name, Shift shiftXOfY, Shift shiftYOfX = {});

  // applyWithExtent:roiCallback:inputImage:arguments: the warped picture over `extent`, or nothing (empty
  // input or no output through the seam). The input is usually clamped first, so that samples beyond the edge
  // repeat it; the caller crops the result.
  std::optional<Image> apply(const Rect& extent, RoiCallback roi, const Image& input,
                             std::vector<double> arguments) const;
  const std::string& name() const { return name_; }

 private:
  WarpKernel() = default;
  std::string name_;
  Function function_;
  Shift shiftX_, shiftY_;
};

// A custom colour kernel (CIColorKernel) as a C++ function that rewrites a run of pixels in place. Pixels are in
// the working space (linear, premultiplied); the function unpremultiplies itself where its formula needs it.
class ColorKernel {
 public:
  using Function = std::function<void(Pixel* pixels, int count, std::span<const double> arguments)>;

  static std::optional<ColorKernel> make(std::string name, Function function);
  // applyWithExtent:arguments: with one input image: the kernel over extent (transparent where the input is).
  std::optional<Image> apply(const Rect& extent, const Image& input, std::vector<double> arguments = {}) const;
  const std::string& name() const { return name_; }

 private:
  ColorKernel() = default;
  std::string name_;
  Function function_;
};

}  // namespace vidlark::gfx
