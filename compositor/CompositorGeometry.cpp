/*
 * Works out where pictures and boxes go in the 1280 x 720 frame. aspectFill scales a picture to
 * cover a target and centres it, and frameLayout turns the bar and safe-area switches into
 * reserved heights. The box-origin functions place a box against those heights.
 */
#include "compositor/CompositorGeometry.h"

#include <algorithm>
#include <cmath>

namespace vidlark {

gfx::Image aspectFill(const gfx::Image& image, double width, double height) {
  const gfx::Rect extent = image.extent();
  if (extent.isEmpty() || extent.isInfinite()) {
    return image;
  }
  if (extent.width == width && extent.height == height) {
    return image;
  }
  // The larger ratio makes the picture cover both sides. A 640 x 480 picture going into 1280 x 720
  // scales by max(2, 1.5) = 2 to 1280 x 960, then moves down by 120 so that it overhangs the top
  // and bottom equally.
  const double scale = std::max(width / extent.width, height / extent.height);
  const gfx::Image scaled = image.transformed(gfx::Affine::scale(scale, scale));
  const gfx::Rect s = scaled.extent();
  return scaled.transformed(gfx::Affine::translation(-(s.x + (s.width - width) / 2), -(s.y + (s.height - height) / 2)));
}

FrameLayout frameLayout(bool barOn, bool safeAreaOn) {
  FrameLayout layout;
  layout.barOn = barOn;
  layout.safeAreaOn = safeAreaOn;
  const double safeArea = 0.05 * kFrameHeight;
  // With the bar and the safe area on, R = 0.165 x 720 = 118.8; with the bar alone, 0.115 x 720 =
  // 82.8.
  layout.barReserve = barOn ? (0.115 + (safeAreaOn ? 0.05 : 0.0)) * kFrameHeight : 0.0;
  layout.textLift = barOn && safeAreaOn ? safeArea : 0.0;
  layout.topInset = safeAreaOn ? safeArea : 0.0;
  return layout;
}

gfx::Point cornerBoxOrigin(OverlayPlacement corner, double boxWidth, double boxHeight, const FrameLayout& layout) {
  const double left = kBoxMargin;
  const double right = kFrameWidth - boxWidth - kBoxMargin;
  const double top = kFrameHeight - boxHeight - kBoxMargin - layout.topInset;
  const double bottom = layout.barReserve + kBoxMargin;
  switch (corner) {
    case OverlayPlacement::topLeft:
      return {left, top};
    case OverlayPlacement::topRight:
      return {right, top};
    case OverlayPlacement::bottomLeft:
      return {left, bottom};
    case OverlayPlacement::bottomRight:
      return {right, bottom};
  }
  return {right, bottom};
}

gfx::Point fullScreenBoxOrigin(double boxWidth, double boxHeight, const FrameLayout& layout) {
  return {(kFrameWidth - boxWidth) / 2, layout.barReserve + (kFrameHeight - layout.barReserve - boxHeight) / 2};
}

double saneWidthFraction(double fraction, double fallback) {
  if (!std::isfinite(fraction)) {
    fraction = fallback;
  }
  return std::clamp(fraction, 0.01, 1.0);
}

}  // namespace vidlark
