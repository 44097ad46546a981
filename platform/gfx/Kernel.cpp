/*
 * Builds warp and colour kernels and turns applying them into recipe nodes; no pixels are computed
 * here. Both making a kernel and applying it check the kernel's name with ScopedUnavailable, so
 * either step can give nothing.
 */
#include "platform/gfx/Kernel.h"

#include "platform/gfx/ColorNodes.h"
#include "platform/gfx/Unavailable.h"
#include "platform/gfx/WarpNodes.h"

namespace vidlark::gfx {

std::optional<WarpKernel> WarpKernel::make(std::string name, Function function) {
  if (!function || !ScopedUnavailable::canMake(name))
    return std::nullopt;
  WarpKernel k;
  k.name_ = std::move(name);
  k.function_ = std::move(function);
  return k;
}

// No function_ is stored here, so apply() later takes the separable branch; either shift may be
// empty.
std::optional<WarpKernel> WarpKernel::makeSeparable(std::string name, Shift shiftXOfY, Shift shiftYOfX) {
  if (!ScopedUnavailable::canMake(name))
    return std::nullopt;
  WarpKernel k;
  k.name_ = std::move(name);
  k.shiftX_ = std::move(shiftXOfY);
  k.shiftY_ = std::move(shiftYOfX);
  return k;
}

std::optional<Image> WarpKernel::apply(const Rect& extent, RoiCallback roi, const Image& input,
                                       std::vector<double> arguments) const {
  if (!ScopedUnavailable::givesOutput(name_) || extent.isEmpty() || input.isEmpty())
    return std::nullopt;
  // Only a kernel from make() has function_ set, so it gets a general warp node; a kernel from
  // makeSeparable passes its two shifts on instead.
  if (function_) {
    return Image(
        std::make_shared<detail::WarpNode>(input.node(), extent, function_, std::move(roi), std::move(arguments)));
  }
  return Image(std::make_shared<detail::SeparableWarpNode>(input.node(), extent, shiftX_, shiftY_, std::move(roi),
                                                           std::move(arguments)));
}

std::optional<ColorKernel> ColorKernel::make(std::string name, Function function) {
  if (!function || !ScopedUnavailable::canMake(name))
    return std::nullopt;
  ColorKernel k;
  k.name_ = std::move(name);
  k.function_ = std::move(function);
  return k;
}

std::optional<Image> ColorKernel::apply(const Rect& extent, const Image& input, std::vector<double> arguments) const {
  if (!ScopedUnavailable::givesOutput(name_) || extent.isEmpty())
    return std::nullopt;
  // Unlike WarpKernel::apply, an empty input here gives the empty image rather than nothing, once
  // the name and extent checks have passed.
  if (input.isEmpty())
    return Image();
  return Image(std::make_shared<detail::ColorKernelNode>(input.node(), extent, function_, std::move(arguments)));
}

}  // namespace vidlark::gfx
