/*
 * Cools each new picture with a slightly desaturating colour matrix and, per frame, paints the
 * time-driven snowflakes over a copy of it, with one sprite set made once.
 */
#include "mainwindow/SnowImitation.h"

#include <QPainter>

#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/SnowflakesOverlay.h"

namespace vidlark::mainwindow {

void SnowImitation::prepare(const QImage& picture) {
  cooled_ = PreviewColorMatrix().saturation(0.94).multiply(0.97, 0.98, 1.0).apply(picture);
  if (flakes_.empty()) {
    flakes_ = SnowflakesOverlay::sprites();
  }
}

QImage SnowImitation::compose(double t) {
  QImage out = cooled_.copy();
  QPainter painter(&out);
  SnowflakesOverlay{t}.draw(painter, QSizeF(size()), flakes_);
  painter.end();
  return out;
}

}  // namespace vidlark::mainwindow
