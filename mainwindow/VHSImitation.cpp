/*
 * Builds the VHS preview in two stages. prepare saturates the picture, lays the red and cyan
 * fringes into one fixed layer and renders the on-screen display once; compose then, for each t,
 * wobbles the saturated picture into a reused frame and stacks the fringes, drifting bands,
 * tracking bar and, while it is visible, the display over it.
 */
#include "mainwindow/VHSImitation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewReadout.h"

namespace vidlark::mainwindow {

namespace {

constexpr double kPadding = 6;
constexpr double kTracking = 1;

}  // namespace

QImage VHSImitation::onScreenDisplay() {
  const text::Font big = text::Font::named("Menlo-Bold", 26);
  const text::Font small = text::Font::named("Menlo-Bold", 15);
  const QString play = QString::fromUtf8("\u25B6 PLAY");
  const QString clock = QStringLiteral("12:00");
  // The box is as wide as the wider of the two lines and as tall as both lines plus their 2-point
  // gap, with the padding on both sides and 8 more points on each axis.
  const double width =
      std::max(PreviewReadout::textWidth(play, big, kTracking), PreviewReadout::textWidth(clock, small, kTracking));
  const double height = PreviewReadout::lineHeight(big) + 2 + PreviewReadout::lineHeight(small);
  const QSize size(static_cast<int>(std::ceil(2 * kPadding + width + 8)),
                   static_cast<int>(std::ceil(2 * kPadding + height + 8)));
  // Both lines are drawn with the same dark shadow, offset 2 points down and right.
  return PreviewReadout::layer(size, text::Shadow{2, 2, 2, previewRgb(0, 0, 0, 0.85)}, [&](PreviewReadout& r) {
    r.text(play, big, QPointF(kPadding, kPadding), Qt::white, kTracking);
    r.text(clock, small, QPointF(kPadding, kPadding + PreviewReadout::lineHeight(big) + 2), Qt::white, kTracking);
  });
}

void VHSImitation::prepare(const QImage& picture) {
  saturated_ = PreviewColorMatrix().saturation(1.4).apply(picture);
  // The two fringes do not move with t; laid together once (normal blending is associative), they are one layer
  // over the wobbling picture.
  const QColor red = previewColor(PreviewColor::red);
  const QColor cyan = previewColor(PreviewColor::cyan);
  fringes_ = transparentPicture(picture.size());
  composite(fringes_,
            PreviewColorMatrix().saturation(1.4).multiply(red.redF(), red.greenF(), red.blueF()).apply(picture, 0.22),
            QPointF(kFringeShift, 0));
  composite(
      fringes_,
      PreviewColorMatrix().saturation(1.4).multiply(cyan.redF(), cyan.greenF(), cyan.blueF()).apply(picture, 0.22),
      QPointF(-kFringeShift, 0));
  // The display does not depend on the picture, so it is rendered only the first time.
  if (display_.isNull()) {
    display_ = onScreenDisplay();
  }
}

QImage VHSImitation::compose(double t) {
  const QSizeF frame(size());
  // Every frame starts again from the saturated picture, turned about the vertical axis by the
  // jitter at t.
  transformPictureInto(frame_, saturated_, yAxisRotation(frame, vhsJitter(t), 0.6), size());
  QPainter painter(&frame_);
  painter.drawImage(QPoint(0, 0), fringes_);
  drawBands(painter, driftBands(frame, t, 0.05, 0.10));
  // Only the tracking bar uses overlay blending; the mode is set back afterwards so the display is
  // painted normally over it.
  painter.setCompositionMode(compositionMode(PreviewBlend::overlay));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(vhsTrackingBarRect(frame, t), previewRgb(1, 1, 1, 0.35));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (vhsDisplayVisible(t)) {
    painter.drawImage(QPoint(0, 0), display_);
  }
  painter.end();
  return frame_;
}

}  // namespace vidlark::mainwindow
