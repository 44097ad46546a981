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

// What `draw` paints, in the canvas's coordinates, on a canvas of the box's pixel size (handed to it); nothing when
// the box is too large for a bitmap or the canvas cannot be had.
template <typename Draw>
std::optional<QImage> paintedBox(double width, double height, Draw draw) {
  const std::optional<QSize> size = boxBitmapSize(width, height);
  if (!size) {
    return std::nullopt;
  }
  text::LayerCanvas canvas(size->width(), size->height());
  if (!canvas.isValid()) {
    return std::nullopt;
  }
  draw(canvas.painter(), *size);
  QImage bitmap = canvas.finish();
  if (bitmap.isNull()) {
    return std::nullopt;
  }
  return bitmap;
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
  // An opaque canvas painted only in greys is the grey bitmap; all of it starts black, also the part of the last
  // column and row that the unrounded size leaves out.
  const std::optional<QImage> bitmap = paintedBox(width, height, [&](QPainter& painter, QSize size) {
    painter.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::black);
    painter.fillPath(roundedRect(0, 0, width, height, cornerRadius), Qt::white);
  });
  if (!bitmap) {
    return gfx::Image::constantColor({1, 1, 1, 1}).cropped({0, 0, width, height});
  }
  return gfx::Image::fromQImage(*bitmap);
}

gfx::Image makeHighlightEdge(double width, double height, double cornerRadius) {
  const std::optional<QImage> bitmap = paintedBox(width, height, [&](QPainter& painter, QSize) {
    constexpr double kInset = 1.5;
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.35f));
    pen.setWidthF(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double radius = cornerRadius - kInset > 0 ? cornerRadius - kInset : 0;
    painter.drawPath(roundedRect(kInset, kInset, width - 2 * kInset, height - 2 * kInset, radius));
  });
  return bitmap ? gfx::Image::fromQImage(*bitmap) : gfx::Image::empty();
}

gfx::Image makeReflectionGradient(double width, double height) {
  const std::optional<QImage> bitmap = paintedBox(width, height, [](QPainter& painter, QSize size) {
    // White at the top pixel row, black at the bottom one (y up: from y = pixel height down to y = 0).
    QLinearGradient ramp(0, size.height(), 0, 0);
    ramp.setColorAt(0, Qt::white);
    ramp.setColorAt(1, Qt::black);
    painter.fillRect(QRectF(0, 0, size.width(), size.height()), ramp);
  });
  return bitmap ? gfx::Image::fromQImage(*bitmap) : gfx::Image::empty();
}

}  // namespace vidlark
