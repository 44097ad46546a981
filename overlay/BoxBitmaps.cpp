#include "overlay/BoxBitmaps.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <cmath>

#include "platform/text/LayerCanvas.h"

namespace vidlark {

namespace {

// Qt's rounded rectangle in the canvas's bottom-left coordinates.
QPainterPath roundedRect(double x, double y, double width, double height, double radius) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  if (radius > 0) {
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
  } else {
    path.addRect(QRectF(x, y, width, height));
  }
  return path;
}

}  // namespace

std::optional<QSize> boxBitmapSize(double width, double height) {
  const auto fits = [](double side) { return !std::isfinite(side) || std::lround(side) <= kMaxBoxBitmapSide; };
  if (!fits(width) || !fits(height)) {
    return std::nullopt;
  }
  return text::LayerCanvas::layerSize(width, height);
}

gfx::Image makeRoundedMask(double width, double height, double cornerRadius) {
  const auto whiteBox = [&] { return gfx::Image::constantColor({1, 1, 1, 1}).cropped({0, 0, width, height}); };
  const std::optional<QSize> size = boxBitmapSize(width, height);
  if (!size) {
    return whiteBox();
  }
  // An opaque canvas painted only in greys is the grey bitmap; all of it starts black, also the part of the last
  // column and row that the unrounded size leaves out.
  text::LayerCanvas canvas(size->width(), size->height());
  if (!canvas.isValid()) {
    return whiteBox();
  }
  QPainter& painter = canvas.painter();
  painter.fillRect(QRectF(0, 0, size->width(), size->height()), Qt::black);
  painter.fillPath(roundedRect(0, 0, width, height, cornerRadius), Qt::white);
  const QImage bitmap = canvas.finish();
  if (bitmap.isNull()) {
    return whiteBox();
  }
  return gfx::Image::fromQImage(bitmap);
}

gfx::Image makeHighlightEdge(double width, double height, double cornerRadius) {
  const std::optional<QSize> size = boxBitmapSize(width, height);
  if (!size) {
    return gfx::Image::empty();
  }
  text::LayerCanvas canvas(size->width(), size->height());
  if (!canvas.isValid()) {
    return gfx::Image::empty();
  }
  constexpr double kInset = 1.5;
  QPainter& painter = canvas.painter();
  QPen pen(QColor::fromRgbF(1, 1, 1, 0.35f));
  pen.setWidthF(1);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double radius = cornerRadius - kInset > 0 ? cornerRadius - kInset : 0;
  painter.drawPath(roundedRect(kInset, kInset, width - 2 * kInset, height - 2 * kInset, radius));
  const QImage bitmap = canvas.finish();
  return bitmap.isNull() ? gfx::Image::empty() : gfx::Image::fromQImage(bitmap);
}

gfx::Image makeReflectionGradient(double width, double height) {
  const std::optional<QSize> size = boxBitmapSize(width, height);
  if (!size) {
    return gfx::Image::empty();
  }
  text::LayerCanvas canvas(size->width(), size->height());
  if (!canvas.isValid()) {
    return gfx::Image::empty();
  }
  // White at the top pixel row, black at the bottom one (y up: from y = pixel height down to y = 0).
  QLinearGradient ramp(0, size->height(), 0, 0);
  ramp.setColorAt(0, Qt::white);
  ramp.setColorAt(1, Qt::black);
  canvas.painter().fillRect(QRectF(0, 0, size->width(), size->height()), ramp);
  const QImage bitmap = canvas.finish();
  return bitmap.isNull() ? gfx::Image::empty() : gfx::Image::fromQImage(bitmap);
}

}  // namespace vidlark
