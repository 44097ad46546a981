#pragma once

#include "platform/gfx/Filters.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// The compositing steps several effects share.

// The image with its alpha scaled by `alpha`.
inline gfx::Image withAlpha(const gfx::Image& image, double alpha) {
  return gfx::filters::colorMatrix(image, {.alpha = gfx::Vector{0, 0, 0, alpha}});
}

// `top` source-over `bottom`.
inline gfx::Image over(const gfx::Image& top, const gfx::Image& bottom) {
  return gfx::filters::sourceOver(top, bottom);
}

// `top` screened on `bottom`.
inline gfx::Image screen(const gfx::Image& top, const gfx::Image& bottom) {
  return gfx::filters::screenBlend(top, bottom);
}

}  // namespace vidlark::effects
