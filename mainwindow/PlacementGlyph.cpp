/*
 * Draws the small corner glyphs and decides which corner buttons appear. PlacementGlyph picks one
 * of three looks from its flags and paints a rounded outline with a dot in its corner.
 * CornerPlacementButton owns one glyph, sizes itself to it and paints it with the palette's
 * highlight and a faded window-text colour. The free functions read LivePreviewInputs, turning its
 * raw effect string into a VideoEffect.
 */
#include "mainwindow/PlacementGlyph.h"

#include <QPainterPath>

#include <algorithm>

#include "effects/VideoEffect.h"
#include "mainwindow/LivePreviewInputs.h"
#include "mainwindow/MainWindowTexts.h"
#include "mainwindow/PreviewLayout.h"

namespace vidlark::mainwindow {
namespace {

QColor withAlpha(QColor color, double alpha) {
  // Scales the existing alpha rather than replacing it; a colour at 0.5 alpha with alpha 0.5 ends
  // at 0.25.
  color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
  return color;
}

VideoEffect selectedEffect(const LivePreviewInputs& in) {
  // An unrecognised raw value counts as no effect.
  return videoEffectFromRawValue(QStringView(in.videoEffectRaw)).value_or(VideoEffect::none);
}

}  // namespace

PlacementGlyph::Look PlacementGlyph::look(const QColor& accent, const QColor& secondary) const {
  // Selection is checked first, so a selected glyph ignores forceLightColors.
  if (isSelected) {
    return {accent, 2.0, withAlpha(accent, 0.12), accent};
  }
  if (forceLightColors) {
    const QColor white(Qt::white);
    return {withAlpha(white, 0.85), 1.25, withAlpha(white, 0.12), white};
  }
  // The default look has a transparent fill and an outline at half the secondary colour's alpha.
  return {withAlpha(secondary, 0.5), 1.25, QColor(Qt::transparent), secondary};
}

QRectF PlacementGlyph::markerRect(const QRectF& frame) const {
  constexpr double kSide = 7;
  constexpr double kInset = 3;
  const bool left = placement == OverlayPlacement::topLeft || placement == OverlayPlacement::bottomLeft;
  const bool top = placement == OverlayPlacement::topLeft || placement == OverlayPlacement::topRight;
  // Offsets run from the frame's top-left using the glyph's fixed size, not the frame's size; with
  // a width of 34 the right-hand marker starts 24 in.
  const double x = left ? frame.left() + kInset : frame.left() + kPlacementGlyphWidth - kInset - kSide;
  const double y = top ? frame.top() + kInset : frame.top() + kPlacementGlyphHeight - kInset - kSide;
  return QRectF(x, y, kSide, kSide);
}

void PlacementGlyph::paint(QPainter& painter, const QRectF& frame, const QColor& accent,
                           const QColor& secondary) const {
  const Look style = look(accent, secondary);
  const QRectF glyph(frame.topLeft(), QSizeF(kPlacementGlyphWidth, kPlacementGlyphHeight));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(glyph, 5, 5);
  painter.fillPath(shape, style.fill);
  // Stroked inside the edge.
  const double half = style.lineWidth / 2;
  QPainterPath edge;
  // The radius shrinks by the same half width so the stroke's curve follows the fill's; a 2-wide
  // line insets by 1 with radius 4.
  edge.addRoundedRect(glyph.adjusted(half, half, -half, -half), 5 - half, 5 - half);
  painter.strokePath(edge, QPen(style.outline, style.lineWidth));
  painter.setPen(Qt::NoPen);
  painter.setBrush(style.marker);
  painter.drawEllipse(markerRect(frame));
  painter.restore();
}

bool cornerPlacementButtonShown(OverlayPlacement p, const LivePreviewInputs& in) {
  // A selected video hides every corner button before any other condition is read.
  if (in.isVideoSelected) {
    return false;
  }
  return in.overlayImageEnabled && in.placement != p && !in.isFullScreen &&
         (p != OverlayPlacement::topLeft || !blocksTopLeftCorner(selectedEffect(in)));
}

bool placementGlyphsLight(const LivePreviewInputs& in) {
  const VideoEffect effect = selectedEffect(in);
  // Both the preview switch and membership in lightGlyphEffects must hold.
  return in.showEffectPreview &&
         std::find(lightGlyphEffects.begin(), lightGlyphEffects.end(), effect) != lightGlyphEffects.end();
}

QString placementToolTip(OverlayPlacement p) {
  switch (p) {
    case OverlayPlacement::topLeft:
      return MainWindowTexts::topLeft();
    case OverlayPlacement::topRight:
      return MainWindowTexts::topRight();
    case OverlayPlacement::bottomLeft:
      return MainWindowTexts::bottomLeft();
    case OverlayPlacement::bottomRight:
      // bottomRight breaks to the return after the switch, which also serves any value outside the
      // four.
      break;
  }
  return MainWindowTexts::bottomRight();
}

CornerPlacementButton::CornerPlacementButton(OverlayPlacement placement, QWidget* parent)
    : QAbstractButton(parent), glyph_{placement, false, false} {
  setToolTip(placementToolTip(placement));
  setCursor(Qt::PointingHandCursor);
  // NoFocus keeps a click from taking keyboard focus.
  setFocusPolicy(Qt::NoFocus);
  // Fixing the size to the glyph's makes the glyph the whole hit area.
  setFixedSize(sizeHint());
}

void CornerPlacementButton::setLightColors(bool light) {
  // Repaints only when the flag actually changes.
  if (glyph_.forceLightColors != light) {
    glyph_.forceLightColors = light;
    update();
  }
}

QSize CornerPlacementButton::sizeHint() const {
  return QSize(static_cast<int>(kPlacementGlyphWidth), static_cast<int>(kPlacementGlyphHeight));
}

void CornerPlacementButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor secondary = palette().color(QPalette::WindowText);
  // Sets the alpha to 0.6, replacing the palette's own.
  secondary.setAlphaF(0.6f);
  glyph_.paint(painter, QRectF(rect()), palette().color(QPalette::Highlight), secondary);
}

}  // namespace vidlark::mainwindow
