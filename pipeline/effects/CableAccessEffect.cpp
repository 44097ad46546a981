/*
 * Lays out and draws a public-access TV caption: a station line, a blinking dot and a "LIVE" line
 * with the clock text, in yellow with a black outline, at the left margin of a layer the size
 * LayerCanvas gives. cableAccessCaptionLayout works out every size and position from the picture
 * size and the time. drawCableAccessHUD draws that layout onto a canvas and returns the finished
 * image.
 */
#include "pipeline/effects/CableAccessEffect.h"

#include <QColor>

#include <cmath>
#include <cstdint>

#include "platform/gfx/Filter.h"
#include "platform/text/LayerCanvas.h"
#include "platform/text/TextLine.h"

namespace vidlark::effects {

namespace {

const QColor kCaptionYellow = QColor::fromRgbF(1.0f, 0.86f, 0.0f, 1.0f);

}  // namespace

// The dot shows on even whole seconds and hides on odd ones, so it blinks on a two-second cycle.
// For example, time 3.7 floors to 3 and hides it, and 4.2 shows it.
bool cableAccessDotVisible(double time) {
  const double seconds = std::floor(time);
  // Non-finite times, and times too large to cast to int64 without overflow, simply show the dot.
  if (!std::isfinite(seconds) || std::abs(seconds) >= 9.0e18) {
    return true;
  }
  return static_cast<std::int64_t>(seconds) % 2 == 0;
}

CableAccessCaptionLayout cableAccessCaptionLayout(double width, double height, double time, const QString& clockText) {
  CableAccessCaptionLayout out;
  const double layerHeight = text::LayerCanvas::layerSize(width, height).height();
  // Sizes scale with the picture. At height 1080 the font is about 67 units, lines are about 87
  // apart and the stroke is about 6; at width 1920 the margin is 24.
  const double fs = 0.062 * height;
  const double step = 1.3 * fs;
  const double m = 0.0125 * width;
  const double top = layerHeight - m;
  out.fontSize = fs;
  out.strokeWidth = 0.09 * fs;
  out.stationText = QStringLiteral("CH 3 \u2022 LOCAL ACCESS");
  out.stationBaseline = QPointF(m, top - step);
  if (cableAccessDotVisible(time)) {
    // The dot is 0.4 font sizes square and sits 0.18 font sizes off the LIVE baseline. The LIVE
    // text starts 0.75 font sizes in, which leaves room for it.
    out.dot = QRectF(m, top - 2 * step + 0.18 * fs, 0.4 * fs, 0.4 * fs);
  }
  out.liveText = QStringLiteral("LIVE ") + clockText;
  out.liveBaseline = QPointF(m + 0.75 * fs, top - 2 * step);
  return out;
}

QImage drawCableAccessHUD(double width, double height, double time, const QString& clockText) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  text::LayerCanvas canvas(size.width(), size.height());
  // When the canvas cannot be made, a null image is returned.
  if (!canvas.isValid()) {
    return QImage();
  }
  const CableAccessCaptionLayout caption = cableAccessCaptionLayout(width, height, time, clockText);
  const text::Font font = text::Font::named("Impact", caption.fontSize);
  text::TextStyle style;
  style.fill = kCaptionYellow;
  style.stroke = text::Stroke{caption.strokeWidth, Qt::black};
  canvas.drawLine(text::TextLine(font, caption.stationText), caption.stationBaseline, style);
  // The dot is drawn straight with the painter, filled and unstroked, between the two text lines.
  if (caption.dot) {
    QPainter& painter = canvas.painter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCaptionYellow);
    painter.drawEllipse(*caption.dot);
  }
  canvas.drawLine(text::TextLine(font, caption.liveText), caption.liveBaseline, style);
  return canvas.finish();
}

}  // namespace vidlark::effects
