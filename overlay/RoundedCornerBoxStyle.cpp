/*
 * Frames both corner boxes as rounded boxes: the content is inset over a fill in the border
 * colour, cut by the rounded mask and laid over a drop shadow. Pieces that depend only on size,
 * colour and look come from the BoxStyleCache the style owns, so repeated frames at one size reuse
 * them. The floating image's fancy mode adds a highlight edge before the rounding, then a
 * reflection of the rounded box and a glow beneath it, and, outside full screen, a tilt of the
 * whole composite.
 */
#include "overlay/RoundedCornerBoxStyle.h"

#include "settings/HexColor.h"

namespace vidlark {

namespace {

// The alpha is passed separately, so the fill uses 1 and the glow's colour uses 0.35.
gfx::Color borderColor(const SharedSettings& settings, double alpha) {
  const HexColor hex = HexColor::fromHexString(settings.overlayBorderColorHex());
  return {hex.red(), hex.green(), hex.blue(), alpha};
}

}  // namespace

RoundedCornerBoxStyle::RoundedCornerBoxStyle() : RoundedCornerBoxStyle(BoxStyleCache::Options{}) {}

RoundedCornerBoxStyle::RoundedCornerBoxStyle(BoxStyleCache::Options cache)
    : cache_(std::make_unique<BoxStyleCache>(cache)) {}

CornerBox RoundedCornerBoxStyle::pictureInPictureFrame(const gfx::Image& camera, double width, double height,
                                                       const SharedSettings& settings) const {
  constexpr double kBorder = 3;
  // Content of 200 × 100 gives a 206 × 106 box.
  const double boxWidth = width + 2 * kBorder, boxHeight = height + 2 * kBorder;
  const gfx::Rect box{0, 0, boxWidth, boxHeight};
  const BoxShadowLook look = BoxShadowLook::normal();

  const gfx::Image mask = cache_->roundedMask(boxWidth, boxHeight, kBoxCornerRadius);
  const gfx::Image shadow = cache_->shadow(boxWidth, boxHeight, kBoxCornerRadius, look);
  const gfx::Image fill = gfx::Image::constantColor(borderColor(settings, 1)).cropped(box);
  const gfx::Image framed =
      cutByMask(camera.transformed(gfx::Affine::translation(kBorder, kBorder)).compositedOver(fill), mask);
  return {framed.compositedOver(shadow), boxWidth, boxHeight};
}

CornerBox RoundedCornerBoxStyle::floatingImageFrame(const gfx::Image& image, double width, double height,
                                                    const FloatingImageOptions& options,
                                                    const SharedSettings& settings) const {
  const double b = options.borderWidth;
  // With a border width of 0 the box is exactly the content's size, and the fill shows only
  // through transparent parts of the image.
  const double boxWidth = width + 2 * b, boxHeight = height + 2 * b;
  const gfx::Rect box{0, 0, boxWidth, boxHeight};
  const BoxShadowLook look = options.fancyMode ? BoxShadowLook::fancy() : BoxShadowLook::normal();

  const gfx::Image mask = cache_->roundedMask(boxWidth, boxHeight, kBoxCornerRadius);
  const gfx::Image shadow = cache_->shadow(boxWidth, boxHeight, kBoxCornerRadius, look);
  // The fill lies under the whole box, so transparent parts of the image show the border colour.
  const gfx::Image fill = gfx::Image::constantColor(borderColor(settings, 1)).cropped(box);
  gfx::Image content = image.transformed(gfx::Affine::translation(b, b)).compositedOver(fill);
  if (options.fancyMode) {
    // The highlight is added before the cut, so it is rounded along with the content.
    content = cache_->highlightEdge(boxWidth, boxHeight, kBoxCornerRadius).compositedOver(content);
  }
  const gfx::Image rounded = cutByMask(content, mask);
  gfx::Image composite = rounded.compositedOver(shadow);
  if (options.fancyMode) {
    // The gradient comes from the cache, but the reflection is built anew each time because it
    // mirrors this frame's content.
    const gfx::Image gradient = cache_->reflectionGradient(boxWidth, 0.6 * boxHeight);
    // The reflection and the glow are placed under the composite, so the box and its shadow stay
    // on top.
    composite = composite.compositedOver(makeReflection(rounded, boxWidth, boxHeight, gradient));
    composite = composite.compositedOver(cache_->glow(boxWidth, boxHeight, borderColor(settings, 0.35)));
    if (!options.fullScreen) {
      // The tilt comes after every decoration, so the reflection and the glow turn with the box.
      composite = applyTilt(composite, options.corner);
    }
  }
  return {composite, boxWidth, boxHeight};
}

}  // namespace vidlark
