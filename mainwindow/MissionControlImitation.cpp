/*
 * Builds a green telemetry look over a still picture. prepare does the costly work once per
 * picture: it tints the picture through a colour matrix and draws a grid and a lock bracket into
 * transparent layers. compose then stacks these layers onto a copy of the tint for each time t,
 * reading what prepare left in the members. Pulse, sweep, rise and frame opacity all come from
 * missionPulse(t). The clock is drawn into its own small layer, which is kept between calls.
 */
#include "mainwindow/MissionControlImitation.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewReadout.h"

namespace vidlark::mainwindow {

namespace {

// A rounded rectangle stroked inside its edge.
void strokeInside(QPainter& painter, const QRectF& rect, double lineWidth, QColor color) {
  // Half the line width: a pen is centred on its path, so insetting by half keeps the whole stroke
  // inside rect; a width of 1.5 gives an inset of 0.75.
  const double inset = 0.5 * lineWidth;
  QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), 2, 2);
}

}  // namespace

MissionControlImitation::MissionControlImitation() : clockFont_(text::Font::named("Menlo-Bold", 9)) {}

QColor MissionControlImitation::hudColor(double opacity) {
  return previewRgb(0.4, 1.0, 0.55, opacity);
}

void MissionControlImitation::prepare(const QImage& picture) {
  // Steps apply in call order: colour is mostly taken out, then contrast rises, then the picture
  // darkens a little, and finally red and blue are scaled down so what is left leans green.
  tinted_ =
      PreviewColorMatrix().saturation(0.2).contrast(1.15).brightness(-0.07).multiply(0.7, 1.0, 0.8).apply(picture);
  const double w = picture.width(), h = picture.height();
  grid_ = transparentPicture(picture.size());
  {
    QPainter painter(&grid_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(hudColor(0.28), 1));
    // Sixths from 1 to 5 give five inner lines each way and leave the edges bare; a width of 1200
    // puts vertical lines at 200, 400, 600, 800 and 1000.
    for (int i = 1; i <= 5; ++i) {
      const double f = i / 6.0;
      painter.drawLine(QPointF(w * f, 0), QPointF(w * f, h));
      painter.drawLine(QPointF(0, h * f), QPointF(w, h * f));
    }
  }
  // The bracket is small: kept as a sprite in its own box rather than a whole frame.
  const QRectF bracket(0.5 * w - 0.12 * w, 0.56 * h - 0.22 * h, 0.24 * w, 0.44 * h);
  // toAlignedRect rounds outward to whole pixels, and the extra pixel on each side leaves room for
  // the antialiased edge of the stroke.
  const QRect box = bracket.toAlignedRect().adjusted(-1, -1, 1, 1);
  bracketAt_ = box.topLeft();
  bracket_ = transparentPicture(box.size());
  // Drawing is skipped when the sprite image is null, so no painter is opened on an empty image.
  if (!bracket_.isNull()) {
    QPainter painter(&bracket_);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sprite starts at box's top-left, so the bracket is moved into the sprite's own
    // coordinates.
    strokeInside(painter, bracket.translated(-box.topLeft()), 1.5, hudColor(0.9));
  }
}

QImage MissionControlImitation::compose(double t) {
  const MissionPulse p = missionPulse(t);
  const double w = size().width(), h = size().height();
  const QString text = missionClockText(t);
  // The layer is redrawn only when the string changes or no layer exists yet, so the first call
  // always draws it.
  if (text != clockText_ || clock_.isNull()) {
    const double width = PreviewReadout::textWidth(text, clockFont_);
    const double line = PreviewReadout::lineHeight(clockFont_);
    // The text sits at (1, 1), so two pixels are added to each rounded-up dimension; a text 40.3
    // wide gives a layer 43 wide.
    clock_ = PreviewReadout::layer(QSize(static_cast<int>(std::ceil(width)) + 2, static_cast<int>(std::ceil(line)) + 2),
                                   std::nullopt,
                                   [&](PreviewReadout& r) { r.text(text, clockFont_, QPointF(1, 1), hudColor()); });
    clockText_ = text;
  }
  // A copy, so tinted_ stays unchanged for the next frame.
  QImage out = tinted_.copy();
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  // Grid and bracket fade with the pulse through the painter's opacity; the lines below are drawn
  // at full opacity, with the pulse in their colour's alpha instead.
  painter.setOpacity(p.pulse);
  painter.drawImage(QPoint(0, 0), grid_);
  painter.drawImage(bracketAt_, bracket_);
  painter.setOpacity(1);
  painter.fillRect(QRectF(0, p.sweep * h - 1, w, 2), hudColor(0.14 * p.pulse));
  painter.fillRect(QRectF(0, p.rise * h - 0.5, w, 1), hudColor(0.08 * p.pulse));
  // The frame uses its own opacity from missionPulse rather than the pulse.
  strokeInside(painter, QRectF(0, 0, w, h), 2, hudColor(p.frameOpacity));
  painter.setOpacity(p.pulse);
  // The clock is centred horizontally, 10 above the bottom edge.
  const QPointF centre(0.5 * w, h - 10);
  // The position is rounded so the layer lands on whole pixels.
  painter.drawImage(
      QPointF(std::round(centre.x() - 0.5 * clock_.width()), std::round(centre.y() - 0.5 * clock_.height())), clock_);
  painter.end();
  return out;
}

}  // namespace vidlark::mainwindow
