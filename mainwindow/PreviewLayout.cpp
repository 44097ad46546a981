/*
 * Turns the live-preview inputs and the preview's size into rectangles. layoutPreview first sets
 * the bar height, safe bands and margin, then hands that partial layout to layoutFloatingImage,
 * which places the image in the room left; the camera box and corner slots follow. Most sizes
 * scale with W or H, while paddings are fixed points.
 */
#include "mainwindow/PreviewLayout.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vidlark::mainwindow {
namespace {

bool isTop(OverlayPlacement p) {
  return p == OverlayPlacement::topLeft || p == OverlayPlacement::topRight;
}
bool isLeft(OverlayPlacement p) {
  return p == OverlayPlacement::topLeft || p == OverlayPlacement::bottomLeft;
}

constexpr double kTiltDegrees = 8;
constexpr double kPerspective = 0.5;

// Returns nothing unless the floating image is shown and w = W * widthFraction is positive and
// finite. For W = 1000 and fraction 0.25, w = 250, radius 250 * 25 / 1024 ≈ 6.1 and border 3.
std::optional<FloatingImageLayout> layoutFloatingImage(const LivePreviewInputs& in, double W, double H,
                                                       const PreviewLayout& base) {
  const QSizeF imageSize = in.overlayImage.size();
  if (in.isVideoSelected || !in.overlayImageEnabled || in.overlayImage.isNull() || !(imageSize.width() > 0) ||
      !(imageSize.height() > 0)) {
    return std::nullopt;
  }
  const double w = W * in.widthFraction;
  if (!(w > 0) || !std::isfinite(w)) {
    return std::nullopt;
  }
  const double m = base.margin;
  const double below = base.barHeight + base.bottomSafe;
  const bool top = isTop(in.placement);

  // The insets the stack gives the image.
  double insetTop = 0;
  double insetBottom = below;
  // Full screen keeps only the bar block below the image. Otherwise the margin applies at both
  // ends, with the top safe band added for top corners and the bar block for bottom ones.
  if (!in.isFullScreen) {
    insetTop = m + (top ? base.topSafe : 0);
    insetBottom = m + (top ? 0 : below);
  }
  const double room = std::max(0.0, H - insetTop - insetBottom);
  const double aspect = imageSize.height() / imageSize.width();
  const double naturalHeight = w * aspect;
  const double boxHeight = std::min(naturalHeight, room);

  double x = 0;
  double y = 0;
  // Full screen centres the box across the width and within the height above the bar block;
  // otherwise the box sits at the chosen corner's insets.
  if (in.isFullScreen) {
    x = (W - w) / 2;
    y = (H - below - boxHeight) / 2;
  } else {
    x = isLeft(in.placement) ? m : W - m - w;
    y = top ? insetTop : H - insetBottom - boxHeight;
  }

  FloatingImageLayout f;
  f.box = QRectF(x, y, w, boxHeight);
  // When room caps the box, the image narrows to keep its aspect and is centred. A 250-wide image
  // of aspect 0.8 wants 200; with room 150 it becomes 187.5 wide at offset 31.25.
  const double imageWidth = boxHeight < naturalHeight ? boxHeight / aspect : w;
  f.image = QRectF(x + (w - imageWidth) / 2, y, imageWidth, boxHeight);
  f.radius = w * 25.0 / 1024.0;
  f.borderWidth = std::max(0.012 * w, 1.0);
  // Without Fancy Mode only the lighter shadow is set, and highlight, glow, reflection and tilt
  // stay empty or zero.
  if (!in.fancyModeEnabled) {
    f.shadowOpacity = 0.35;
    f.shadowRadius = 0.03 * w;
    f.shadowOffsetY = 0.02 * w;
    return f;
  }
  f.shadowOpacity = 0.45;
  f.shadowRadius = 0.05 * w;
  f.shadowOffsetY = 0.03 * w;
  f.highlight = f.box.adjusted(1.5, 1.5, -1.5, -1.5);
  f.glow = QRectF(x - 12, y, w + 24, boxHeight);
  f.glowRadius = 14;
  const double h = naturalHeight;
  f.reflection = QRectF(x, f.box.bottom() + 4, w, 0.6 * h);
  // Only corner placements tilt: left corners by +8 degrees and right corners by -8, while full
  // screen stays flat.
  if (!in.isFullScreen) {
    f.tiltDegrees = isLeft(in.placement) ? kTiltDegrees : -kTiltDegrees;
  }
  return f;
}

}  // namespace

OverlayPlacement cameraBoxPlacement(const QString& raw) {
  return overlayPlacementFromRawValue(QStringView(raw)).value_or(OverlayPlacement::bottomRight);
}

PreviewLayout layoutPreview(const LivePreviewInputs& in, const QSizeF& size) {
  // Negative sizes clamp to zero before any fraction is taken.
  const double W = std::max(0.0, size.width());
  const double H = std::max(0.0, size.height());
  PreviewLayout l;
  l.picture = QRectF(0, 0, W, H);
  // The bottom safe band exists only under the lower third. With H = 720 the bar is 82.8 high, and
  // safe areas make each band 36.
  l.barHeight = in.lowerThirdEnabled ? 0.115 * H : 0;
  l.bottomSafe = in.lowerThirdEnabled && in.safeAreaEnabled ? 0.05 * H : 0;
  l.topSafe = in.safeAreaEnabled ? 0.05 * H : 0;
  l.margin = 0.01875 * W;
  const double below = l.barHeight + l.bottomSafe;

  // Must come after the band sizes above, because layoutFloatingImage reads them from l.
  l.floatingImage = layoutFloatingImage(in, W, H, l);

  if (in.lowerThirdEnabled) {
    l.barBlock = QRectF(0, H - below, W, below);
    l.bar = QRectF(0, H - below, W, l.barHeight);
    // The shade is 12% of the bar's height but never below 3 points; a bar of 82.8 gives 9.94.
    const double shade = std::max(0.12 * l.barHeight, 3.0);
    l.shade = QRectF(0, H - shade, W, shade);
  }

  if (in.isVideoSelected && in.videoCameraPiPEnabled) {
    const OverlayPlacement corner = cameraBoxPlacement(in.videoCameraPiPPlacementRaw);
    const double c = W * in.videoCameraPiPWidthFraction;
    // The camera box is 16:9 and sits 8 points from the side edges. Top corners go below the top
    // safe band and bottom ones above the bar block; W = 1280 at fraction 0.2 gives 256 x 144.
    const double ch = c * 9.0 / 16.0;
    const double x = isLeft(corner) ? 8 : W - 8 - c;
    const double y = isTop(corner) ? 8 + l.topSafe : H - 8 - below - ch;
    l.cameraBox = QRectF(x, y, c, ch);
  }

  for (const OverlayPlacement corner : allOverlayPlacements) {
    constexpr double kPadding = 6;
    // Each glyph sits 6 points in from its side edge, inside the top safe band or above the bar
    // block, and is indexed by the enum's value.
    const double x = isLeft(corner) ? kPadding : W - kPadding - kPlacementGlyphWidth;
    const double y = isTop(corner) ? l.topSafe + kPadding : H - below - kPadding - kPlacementGlyphHeight;
    l.cornerSlots[static_cast<std::size_t>(corner)] = QRectF(x, y, kPlacementGlyphWidth, kPlacementGlyphHeight);
  }
  return l;
}

QTransform tiltTransform(const QRectF& box, double degrees) {
  // No tilt, or an empty box, gives the identity transform.
  if (degrees == 0 || box.isEmpty()) {
    return {};
  }
  const double theta = degrees * std::numbers::pi / 180.0;
  // The viewing distance is twice the box's larger side, so a 250 x 200 box is seen from 500.
  const double distance = std::max(box.width(), box.height()) / kPerspective;
  // About the centre: x' = x cos(theta), depth z = -x sin(theta), projected by d / (d - z).
  const QTransform turn(std::cos(theta), 0, std::sin(theta) / distance, 0, 1, 0, 0, 0, 1);
  const QPointF c = box.center();
  // Wrapping the turn in translations puts its axis through the box centre; in Qt's row-vector
  // order the left factor applies first.
  return QTransform::fromTranslate(-c.x(), -c.y()) * turn * QTransform::fromTranslate(c.x(), c.y());
}

}  // namespace vidlark::mainwindow
