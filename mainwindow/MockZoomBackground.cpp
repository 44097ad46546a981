/*
 * Renders the bundled SVG resource once into a 1280 x 720 premultiplied image on black and hands
 * out that same image afterwards; an invalid SVG gives a null image.
 */
#include "mainwindow/MockZoomBackground.h"

#include <QPainter>
#include <QSvgRenderer>

namespace vidlark::mainwindow {
namespace {

QImage drawBackground() {
  QSvgRenderer renderer(QStringLiteral(":/mainwindow/MockZoomBackground.svg"));
  if (!renderer.isValid()) {
    return {};
  }
  QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
  painter.end();
  return image;
}

}  // namespace

const QImage& mockZoomBackground() {
  // A function-local static is built on the first call only, so a null result is kept as well and
  // never retried.
  static const QImage background = drawBackground();
  return background;
}

}  // namespace vidlark::mainwindow
