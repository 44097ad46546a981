#pragma once

#include <array>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "settings/OverlayPlacement.h"

namespace vidlark {

// The pieces a corner box is assembled from, each built at the origin for a box of width x height (Wb x Hb).

inline constexpr double kBoxCornerRadius = 10;

// The drop shadow under a box: a soft dark copy of its rounded shape, shifted down.
struct BoxShadowLook {
  double alpha = 0.35;
  double sigma = 6;
  double offsetY = -4;

  static BoxShadowLook normal() { return {}; }
  // Darker, softer and further down: 1.3 x the alpha, 1.8 x the blur, 1.6 x the drop.
  static BoxShadowLook fancy() { return {0.35 * 1.3, 6 * 1.8, -4 * 1.6}; }
};

// Everything outside the mask (a grey image, white keeps) becomes transparent.
gfx::Image cutByMask(const gfx::Image& image, const gfx::Image& mask);

// The shadow's shape before its drop: black at the shadow's alpha over the box, cut by the rounded mask, blurred.
gfx::Image makeShadowShape(const gfx::Image& roundedMask, double width, double height, const BoxShadowLook& look);

// The faded mirror strip below the rounded box B: the upper 60 % of B upside down, B's top edge nearest the box,
// fading out through `gradient` (a reflection gradient of width x 0.6 height), at 35 % of B's alpha, hanging 4
// units below the box: from y = -4 - 0.6 height to y = -4.
gfx::Image makeReflection(const gfx::Image& box, double width, double height, const gfx::Image& gradient);
gfx::Image makeReflection(const gfx::Image& box, double width, double height);

// A soft halo of the colour (alpha 0.35) centred on the box, reaching 30 units beyond each side before the blur
// (sigma 14) spreads it further.
gfx::Image makeGlow(double width, double height, const gfx::Color& color);

// The four corners the tilt draws the extent into, in the order top-left, top-right, bottom-right, bottom-left.
// The side nearer the picture's edge keeps its full height; the side toward the centre is drawn in by 9 % of the
// width and shortened by 5 % of the height at each end, so the box seems turned toward the middle.
using TiltQuad = std::array<gfx::Point, 4>;
TiltQuad tiltCorners(const gfx::Rect& extent, OverlayPlacement corner);

// The whole composite (box, shadow, reflection, glow) in perspective over tiltCorners of its extent; the input
// unchanged when the perspective filter cannot be made or gives nothing.
gfx::Image applyTilt(const gfx::Image& composite, OverlayPlacement corner);

}  // namespace vidlark
