#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// One falling layer of flakes.
struct SnowLayer {
  double fallSpeed;     // px/s, downwards
  double seed;          // added to the fall offset (px) and to the sway angle (rad)
  double swayFraction;  // sway amplitude as a fraction of the width
  double swayRate;      // rad/s
  double contrast;      // the grade that keeps only the top of the noise
  double brightness;
  double blurRadius;
};

// A: fast, fine, barely swaying. B: slower, wider sway, softer, on another stretch of the noise.
inline constexpr SnowLayer kSnowLayerA{95, 0, 0.01, 0.6, 9, -4.9946, 0.4};
inline constexpr SnowLayer kSnowLayerB{45, 5531, 0.035, 0.35, 8, -4.4988, 1.2};

// How far a layer's noise is moved at time t for a picture `width` wide: (sway, -fall), in whole pixels so that
// the one-pixel noise is not smeared by resampling before its threshold.
gfx::Point snowLayerOffset(const SnowLayer& layer, double width, double time);

// One layer of flakes over `extent`: opaque black with bright dots; the empty image without noise.
gfx::Image makeSnowLayer(const SnowLayer& layer, const gfx::Rect& extent, double time);

// The picture slightly desaturated and cooled, with two layers of falling flakes screened over it.
gfx::Image applySnow(const gfx::Image& picture, double time);

}  // namespace vidlark::effects
