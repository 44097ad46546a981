#pragma once

#include "platform/gfx/Filter.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// The compositing steps several effects share, by the filter names their recipes use.

// The image with its alpha scaled by `alpha`.
inline gfx::Image withAlpha(const gfx::Image& image, double alpha) {
  return image.applyingFilter("CIColorMatrix", {{"inputAVector", gfx::Vector{0, 0, 0, alpha}}});
}

// `top` source-over `bottom`.
inline gfx::Image over(const gfx::Image& top, const gfx::Image& bottom) {
  return top.applyingFilter("CISourceOverCompositing", {{gfx::kCIInputBackgroundImageKey, bottom}});
}

// `top` screened on `bottom`.
inline gfx::Image screen(const gfx::Image& top, const gfx::Image& bottom) {
  return top.applyingFilter("CIScreenBlendMode", {{gfx::kCIInputBackgroundImageKey, bottom}});
}

}  // namespace vidlark::effects
