#pragma once

#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

#include "mainwindow/LivePreviewInputs.h"
#include "settings/OverlayPlacement.h"

namespace vidlark::mainwindow {

// Where the floating image and its decorations stand in the preview, before the tilt.
struct FloatingImageLayout {
  QRectF box;              // w wide, as high as the scaled image (or the room left for it); clipped to radius r
  QRectF image;            // the image scaled to fit, centred in the box
  double radius = 0;       // r
  double borderWidth = 0;  // b; the stroke lies inside the box
  // The drop shadow: black at this opacity, this blur radius, moved down by shadowOffsetY.
  double shadowOpacity = 0;
  double shadowRadius = 0;
  double shadowOffsetY = 0;
  // Fancy Mode only (empty otherwise).
  QRectF highlight;  // the inner highlight's rounded rectangle, 1.5 inside the box
  QRectF glow;       // behind the box, 24 wider, blurred with glowRadius
  double glowRadius = 0;
  QRectF reflection;       // hangs 4 below the box, 0.6 x the displayed height
  double tiltDegrees = 0;  // about the vertical axis through the box's centre; + turns the right side away
};

// Every rectangle of the preview, from the record and the preview's size W x H (points, top-left origin).
struct PreviewLayout {
  QRectF picture;
  double barHeight = 0;  // barH
  double bottomSafe = 0;
  double topSafe = 0;
  double margin = 0;  // m
  std::optional<FloatingImageLayout> floatingImage;
  std::optional<QRectF> barBlock;  // bar and bottom safe band, standing on the bottom edge
  std::optional<QRectF> bar;       // the top barH of the block, where the bar view draws
  std::optional<QRectF> shade;     // along the block's bottom edge
  std::optional<QRectF> cameraBox;
  // The corner buttons' glyph rectangles (34 x 22), by corner in OverlayPlacement order; whether each button is
  // shown is cornerPlacementButtonShown's decision.
  std::array<QRectF, 4> cornerSlots;
};

inline constexpr double kPreviewCornerRadius = 10;
inline constexpr double kCameraBoxCornerRadius = 6;
inline constexpr double kCameraBoxBorderWidth = 2;
inline constexpr double kPlacementGlyphWidth = 34;
inline constexpr double kPlacementGlyphHeight = 22;

// The corner a stored camera-box placement names; a string that names none is bottom-right.
OverlayPlacement cameraBoxPlacement(const QString& raw);

// The preview's rectangles. A floating image is laid out only when it is shown: no video selected, the floating
// image switched on, and an image with two sides above zero.
PreviewLayout layoutPreview(const LivePreviewInputs& inputs, const QSizeF& size);

// The projective map of the tilt: a turn by `degrees` about the vertical axis through the centre of `box`, seen
// with perspective 0.5 (viewing distance twice the box's larger side).
QTransform tiltTransform(const QRectF& box, double degrees);

}  // namespace vidlark::mainwindow
