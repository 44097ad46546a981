/*
 * Builds the decorations a corner box is made of (a shadow shape, a faded mirror strip and a glow
 * halo) and the perspective tilt laid over the finished composite. Each builder works at the
 * origin in box units, and cutByMask is the shared step that keeps only what lies inside the
 * rounded mask. The tilt is applied last, to the whole composite, so the box and all its
 * decorations turn together.
 */
#include "overlay/BoxDecorations.h"

#include "overlay/BoxBitmaps.h"
#include "platform/gfx/Filters.h"

namespace vidlark {

gfx::Image cutByMask(const gfx::Image& image, const gfx::Image& mask) {
  // Where the mask is white the image shows; where it is black the empty image shows, which leaves
  // those pixels transparent.
  return gfx::filters::blendWithMask(image, gfx::Image::empty(), mask);
}

gfx::Image makeShadowShape(const gfx::Image& roundedMask, double width, double height, const BoxShadowLook& look) {
  // A constant colour has no bounds, so it is cropped to the box before the mask and the blur work
  // on it.
  const gfx::Image dark = gfx::Image::constantColor({0, 0, 0, look.alpha}).cropped({0, 0, width, height});
  return cutByMask(dark, roundedMask).gaussianBlurred(look.sigma);
}

gfx::Image makeReflection(const gfx::Image& box, double width, double height, const gfx::Image& gradient) {
  const double stripHeight = 0.6 * height;
  // Mirrored in its own place: row y shows the box's row height - y.
  const gfx::Image mirror =
      box.transformed(gfx::Affine::scale(1, -1).concatenated(gfx::Affine::translation(0, height)));
  // With a height of 100 the strip is rows 0 to 60 of the mirror, which show the box's rows 100
  // down to 40.
  const gfx::Image strip = cutByMask(mirror.cropped({0, 0, width, stripHeight}), gradient);
  const gfx::Image faded = gfx::filters::colorMatrix(strip, {.alpha = gfx::Vector(0, 0, 0, 0.35)});
  // Moving by -4 - stripHeight puts the strip's top edge at y = -4; with a height of 100 the strip
  // spans -64 to -4.
  return faded.transformed(gfx::Affine::translation(0, -4 - stripHeight));
}

gfx::Image makeReflection(const gfx::Image& box, double width, double height) {
  // The gradient is made 0.6 × height tall so that it exactly covers the strip it masks.
  return makeReflection(box, width, height, makeReflectionGradient(width, 0.6 * height));
}

gfx::Image makeGlow(double width, double height, const gfx::Color& color) {
  constexpr double kReach = 30;
  gfx::Color halo = color;
  halo.alpha = 0.35;
  return gfx::Image::constantColor(halo)
      .cropped({0, 0, width + 2 * kReach, height + 2 * kReach})
      .gaussianBlurred(14)
      .transformed(gfx::Affine::translation(-kReach, -kReach));
}

TiltQuad tiltCorners(const gfx::Rect& extent, OverlayPlacement corner) {
  const double dx = 0.09 * extent.width;
  const double dy = 0.05 * extent.height;
  const double minX = extent.minX(), minY = extent.minY(), maxX = extent.maxX(), maxY = extent.maxY();
  // Right corners pull in the left side. The left corners, and any other value, fall through to
  // the return below, which pulls in the right side. With a 100 × 50 extent, dx = 9 and dy = 2.5.
  switch (corner) {
    case OverlayPlacement::topRight:
    case OverlayPlacement::bottomRight:
      return {{{minX + dx, maxY - dy}, {maxX, maxY}, {maxX, minY}, {minX + dx, minY + dy}}};
    case OverlayPlacement::topLeft:
    case OverlayPlacement::bottomLeft:
      break;
  }
  return {{{minX, maxY}, {maxX - dx, maxY - dy}, {maxX - dx, minY + dy}, {minX, minY}}};
}

gfx::Image applyTilt(const gfx::Image& composite, OverlayPlacement corner) {
  const TiltQuad quad = tiltCorners(composite.extent(), corner);
  return gfx::filters::perspectiveTransform(
             composite, {.topLeft = quad[0], .topRight = quad[1], .bottomRight = quad[2], .bottomLeft = quad[3]})
      .value_or(composite);
}

}  // namespace vidlark
