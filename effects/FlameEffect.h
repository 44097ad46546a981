#pragma once

#include <array>

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// One scrolling copy of the noise in the flame layer.
struct FlameNoiseCopy {
  double scale;  // s: the copy's noise grain is 1 / s pixels
  double speed;  // px/s, upwards (negative: downwards)
  double seed;   // px
  double blur;   // sigma
  // How many times taller than wide the grain is. Round grain screens into a lit sheet with round holes; grain
  // four times taller makes the body rise in tongues, which the displacement then sets wavering.
  double stretch;
};
// N1 and N2 make the flame body, N3 the displacement map.
inline constexpr std::array<FlameNoiseCopy, 3> kFlameNoiseCopies{{
    {0.035, 22, 0, 4, 4},
    {0.09, 48, 3071, 3, 4},
    {0.06, -30, 8842, 6, 1},
}};

// The upward offset of a copy at time t: fmod(v t, 10000) + o.
double flameCopyOffset(const FlameNoiseCopy& copy, double time);
// The brightness change of the flickering grade at time t.
double flameFlicker(double time);
// The embers are the noise values above this cut-off, about one pixel in 500. The grade meant for them (contrast
// 10, brightness -0.72) crosses black at 0.522 and would light half the frame.
inline constexpr double kEmberCutOff = 0.998;

// The upward offset and sideways drift of the ember noise at time t in an extent `width` wide, in whole pixels.
gfx::Point emberOffset(double width, double time);

// The flame layer over `extent`: coloured flames on transparency in at most the lower 40 %; the empty image
// without noise.
gfx::Image makeFlames(const gfx::Rect& extent, double time);
// The ember layer: orange dots on transparency, fading out towards the top; the empty image without noise.
// Their pattern is kept, made through `maker` (see scrolledPattern).
gfx::Image makeEmbers(const gfx::Rect& extent, double time, KeptAssetMaker* maker = nullptr);

// Flame: a warm flickering grade with flames licking up from the bottom edge and embers rising.
gfx::Image applyFlame(const gfx::Image& picture, double time, KeptAssetMaker* maker = nullptr);

extern const EffectDescriptor kFlameDescriptor;

}  // namespace vidlark::effects
