/*
 * Draws readout text and discs into a text::LayerCanvas, turning top-left coordinates into the
 * canvas's flipped y by subtracting from the layer height. layer() builds the canvas, gives `draw`
 * a readout bound to it (or to its shadow's content canvas), and finishes it into an image.
 */
#include "mainwindow/PreviewReadout.h"

#include <QPainter>

#include "platform/text/TextLine.h"

namespace vidlark::mainwindow {

double PreviewReadout::lineHeight(const text::Font& font) {
  return font.ascent() + font.descent();
}

// With tracking, each character is measured alone and tracking follows every one, the last
// included, just as text() advances. For example, "AB" at tracking 2 is width(A) + width(B) + 4.
double PreviewReadout::textWidth(const QString& text, const text::Font& font, double tracking) {
  if (tracking == 0) {
    return text::TextLine(font, text).typographicWidth();
  }
  double width = 0;
  for (const QChar c : text) {
    width += text::TextLine(font, QString(c)).typographicWidth() + tracking;
  }
  return width;
}

void PreviewReadout::text(const QString& text, const text::Font& font, QPointF topLeft, QColor color, double tracking) {
  text::TextStyle style;
  style.fill = color;
  // The baseline is flipped from the top-left position: a height of 100, y of 8 and ascent of 14
  // give a baseline of 78.
  const double baseline = height_ - (topLeft.y() + font.ascent());
  if (tracking == 0) {
    canvas_.drawLine(text::TextLine(font, text), QPointF(topLeft.x(), baseline), style);
    return;
  }
  // Tracking: every character is its own line, moved on by its advance and the extra space.
  double x = topLeft.x();
  for (const QChar c : text) {
    const text::TextLine line(font, QString(c));
    canvas_.drawLine(line, QPointF(x, baseline), style);
    x += line.typographicWidth() + tracking;
  }
}

void PreviewReadout::disc(const QRectF& rect, QColor color) {
  QPainter& painter = canvas_.painter();
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // The disc is flipped by the rect's bottom, so a 9-high disc at y 20 in a 100-high layer starts
  // at 71. save() and restore() keep this pen and brush off later drawing.
  painter.drawEllipse(QRectF(rect.x(), height_ - rect.bottom(), rect.width(), rect.height()));
  painter.restore();
}

QImage PreviewReadout::layer(QSize size, const std::optional<text::Shadow>& shadow,
                             const std::function<void(PreviewReadout&)>& draw) {
  if (size.isEmpty()) {
    return QImage();
  }
  text::LayerCanvas canvas(size.width(), size.height());
  if (!canvas.isValid()) {
    return QImage();
  }
  const double height = size.height();
  if (!shadow) {
    PreviewReadout readout(canvas, height);
    draw(readout);
    return canvas.finish();
  }
  canvas.drawWithShadow(*shadow, {0, 0, static_cast<double>(size.width()), height}, [&](text::LayerCanvas& content) {
    PreviewReadout readout(content, height);
    draw(readout);
  });
  return canvas.finish();
}

}  // namespace vidlark::mainwindow
