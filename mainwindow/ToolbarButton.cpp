/*
 * Paints the small square toolbar buttons: a glyph, from a named symbol or hand-drawn for the
 * X-ray bone, and, when the button is on, a tinted yellow background, a blurred yellow glow and a
 * yellow edge. paintToolbarButtonFace does the drawing; ToolbarButton calls it from its paint
 * event with its glyph, its on state and the palette's button text colour, offset by the glow
 * margin so the glow fits inside the widget.
 */
#include "mainwindow/ToolbarButton.h"

#include <QFrame>
#include <QImage>
#include <QPainterPath>

#include <cmath>

#include "platform/desktop/Symbols.h"
#include "platform/text/LayerCanvas.h"

namespace vidlark::mainwindow {
namespace {

constexpr double kGlyphSide = 16;
constexpr double kCornerRadius = 5;
constexpr double kEdgeWidth = 1.5;
constexpr double kGlowRadius = 4;

// Built on first use and shared by every face.
const QColor& yellow() {
  static const QColor color(0xFF, 0xCC, 0x00);
  return color;
}

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

}  // namespace

GlyphPainter symbolGlyph(const QString& symbolName) {
  return [symbolName](QPainter& painter, const QRectF& frame, const QColor& color) {
    // Renders at device pixels, 32 x 32 at a ratio of 2, then tags the image with that ratio so it
    // is drawn across 16 points and stays sharp; without a device the ratio is 1.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(static_cast<int>(std::lround(kGlyphSide * ratio)),
                       static_cast<int>(std::lround(kGlyphSide * ratio)));
    QImage image = desktop::symbolImage(symbolName, pixels, color);
    if (image.isNull()) {
      // A symbol that yields no image draws nothing.
      return;
    }
    image.setDevicePixelRatio(ratio);
    const QPointF centre = frame.center();
    painter.drawImage(QRectF(centre.x() - kGlyphSide / 2, centre.y() - kGlyphSide / 2, kGlyphSide, kGlyphSide), image);
  };
}

void paintXrayGlyph(QPainter& painter, const QRectF& frame, const QColor& color) {
  const QPointF c = frame.center();
  QPainterPath bone;
  // Winding fill keeps the overlapping capsule and circles one solid shape; odd-even filling would
  // leave holes where they overlap.
  bone.setFillRule(Qt::WindingFill);
  bone.addRoundedRect(QRectF(c.x() - 6, c.y() - 2, 12, 4), 2, 2);
  for (const QPointF offset : {QPointF(-6, -3), QPointF(-6, 3), QPointF(6, -3), QPointF(6, 3)}) {
    bone.addEllipse(c + offset, 3, 3);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(bone, color);
  painter.restore();
}

void paintToolbarButtonFace(QPainter& painter, const QRectF& frame, const GlyphPainter& glyph, bool isOn,
                            const QColor& foreground) {
  const QRectF face(frame.topLeft(), QSizeF(ToolbarButton::kSide, ToolbarButton::kSide));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath rounded;
  rounded.addRoundedRect(face, kCornerRadius, kCornerRadius);
  if (isOn) {
    // The glow is cast by the background and the glyph together.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The offscreen image reaches twice the glow radius past the face on every side so the blur is
    // not clipped: a 22-point face gives a 38-point area.
    const double reach = 2 * kGlowRadius;
    const QRectF area = face.adjusted(-reach, -reach, reach, reach);
    QImage shape(
        QSize(static_cast<int>(std::ceil(area.width() * ratio)), static_cast<int>(std::ceil(area.height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    shape.setDevicePixelRatio(ratio);
    {
      QPainter p(&shape);
      p.setRenderHint(QPainter::Antialiasing);
      // Shifted so the face and the glyph are drawn at their own coordinates inside the offscreen
      // image.
      p.translate(-area.topLeft());
      p.fillPath(rounded, withAlpha(yellow(), 0.25));
      if (glyph) {
        glyph(p, face, foreground);
      }
    }
    // The inner painter has ended with its block, so the image is complete before its coverage is
    // blurred and coloured yellow.
    painter.drawImage(area, text::blurredCoverage(shape, kGlowRadius * ratio, yellow()));
    // The tinted background is painted again over the glow, beneath the glyph.
    painter.fillPath(rounded, withAlpha(yellow(), 0.25));
  }
  if (glyph) {
    glyph(painter, face, foreground);
  }
  if (isOn) {
    const double half = kEdgeWidth / 2;
    QPainterPath edge;
    // Inset by half the pen width, with the radius cut by as much, so the stroke lies inside the
    // face and follows its corners.
    edge.addRoundedRect(face.adjusted(half, half, -half, -half), kCornerRadius - half, kCornerRadius - half);
    painter.strokePath(edge, QPen(yellow(), kEdgeWidth));
  }
  painter.restore();
}

ToolbarButton::ToolbarButton(GlyphPainter glyph, QWidget* parent) : QAbstractButton(parent), glyph_(std::move(glyph)) {
  setFocusPolicy(Qt::TabFocus);
  // Fixed at the hint: 22 plus twice the 4-point margin gives 30 x 30.
  setFixedSize(sizeHint());
}

void ToolbarButton::setOn(bool on) {
  // Repaints only on a real change.
  if (isOn_ != on) {
    isOn_ = on;
    update();
  }
}

void ToolbarButton::setGlyph(GlyphPainter glyph) {
  glyph_ = std::move(glyph);
  update();
}

void ToolbarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor foreground = palette().color(QPalette::ButtonText);
  if (!isEnabled()) {
    // The whole face fades, the on state's yellow too, so that a disabled button never reads as one that answers.
    painter.setOpacity(0.35);
  }
  paintToolbarButtonFace(painter, QRectF(kGlowMargin, kGlowMargin, kSide, kSide), glyph_, isOn_, foreground);
}

QFrame* toolbarDivider(QWidget* parent) {
  // Owned by parent when one is given.
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setFixedHeight(18);
  return line;
}

}  // namespace vidlark::mainwindow
