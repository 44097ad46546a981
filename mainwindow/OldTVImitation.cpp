/*
 * Gives a still picture a worn television look. prepare makes a hard grey copy, cuts a brightened
 * band of the middle rows and builds a vignette. compose stacks drifting dark bands, that band and
 * the vignette over a copy of the grey for time t.
 */
#include "mainwindow/OldTVImitation.h"

#include <QPainter>

#include <cmath>

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/PreviewDrawing.h"

namespace vidlark::mainwindow {

void OldTVImitation::prepare(const QImage& picture) {
  grey_ = PreviewColorMatrix().saturation(0).contrast(2.1).brightness(-0.03).apply(picture);
  // The strip always shows the picture's middle rows, so it is cut once.
  const double h = tearBandHeight(picture.height());
  const QImage lit = PreviewColorMatrix().brightness(0.12).contrast(1.2).apply(picture);
  // At least one row, so a band height that rounds to 0 still cuts a real strip; 0.4 gives 1.
  const int rows = std::max(1, static_cast<int>(std::lround(h)));
  // Integer division centres the strip; for 720 rows and a strip of 40 it starts at row 340.
  strip_ = lit.copy(0, (picture.height() - rows) / 2, picture.width(), rows);
  vignette_ = vignetteLayer(picture.size(), 0.65, 20, 220);
}

QImage OldTVImitation::compose(double t) {
  QImage out = grey_.copy();
  const QSizeF frame(size());
  {
    QPainter painter(&out);
    drawBands(painter, driftBands(frame, t, 0.15, 0.15));
    const double centreY = tearBandCentreY(frame.height(), t);
    // Shifted right by kTearShift and centred on the band's moving centre line.
    painter.drawImage(QPointF(kTearShift, centreY - 0.5 * strip_.height()), strip_);
    painter.drawImage(QPoint(0, 0), vignette_);
  }
  return out;
}

}  // namespace vidlark::mainwindow
