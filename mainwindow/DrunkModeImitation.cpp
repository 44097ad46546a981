#include "mainwindow/DrunkModeImitation.h"

#include <cmath>

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"

namespace vidlark::mainwindow {

namespace {

// `image` moved right by dx and down by dy pixels on a transparent picture that much larger.
QImage shifted(const QImage& image, int dx, int dy) {
  if (dx == 0 && dy == 0) {
    return image;
  }
  QImage out = transparentPicture(image.size() + QSize(dx, dy));
  composite(out, image, QPointF(dx, dy));
  return out;
}

}  // namespace

void DrunkModeImitation::prepare(const QImage& picture) {
  tinted_ = PreviewColorMatrix().saturation(0.75).contrast(0.88).multiply(1.1, 1.0, 0.85).apply(picture);
  BlurredPicture ghost = blurredPicture(PreviewColorMatrix().saturation(0.75).apply(picture), 5);
  ghost.image = PreviewColorMatrix().apply(ghost.image, 0.55);
  ghost_ = ghost;
  tintedHalf_ = halvedPicture(tinted_);
  for (int dx = 0; dx < 2; ++dx) {
    for (int dy = 0; dy < 2; ++dy) {
      ghostHalves_[dx][dy] = halvedPicture(shifted(ghost_.image, dx, dy));
    }
  }
}

QImage DrunkModeImitation::compose(double t) {
  const DrunkSway sway = drunkSway(t);
  return sway.blur < kHalfSizeFromBlur ? composeFullSize(sway) : composeHalfSize(sway);
}

QImage DrunkModeImitation::composeFullSize(const DrunkSway& sway) {
  QImage swaying = tinted_.copy();
  composite(swaying, ghost_.image, QPointF(ghost_.origin) + sway.ghostOffset);
  // The blur spreads past the frame; the sway below may bring some of that rim into view.
  const BlurredPicture blurred = blurredPicture(swaying, sway.blur);
  const QTransform place = QTransform::fromTranslate(blurred.origin.x(), blurred.origin.y()) *
                           aboutCentre(QSizeF(size()), sway.rotation, sway.offset, kDrunkScale);
  transformPictureInto(frame_, blurred.image, place, size());
  return frame_;
}

QImage DrunkModeImitation::composeHalfSize(const DrunkSway& sway) {
  // The ghost's top-left corner in whole pixels of the full-size picture, as the full-size composite places it.
  const QPointF corner = QPointF(ghost_.origin) + sway.ghostOffset;
  const int x = static_cast<int>(std::lround(corner.x())), y = static_cast<int>(std::lround(corner.y()));
  const int dx = x & 1, dy = y & 1;  // the shifted halves keep the odd pixel
  QImage swaying = tintedHalf_.copy();
  composite(swaying, ghostHalves_[dx][dy], QPointF((x - dx) / 2, (y - dy) / 2));
  const double halfBlur = 0.5 * std::sqrt(sway.blur * sway.blur - kHalfSizeBlurVariance);
  const BlurredPicture blurred = blurredPicture(swaying, halfBlur);
  const QTransform place = QTransform::fromTranslate(blurred.origin.x(), blurred.origin.y()) *
                           QTransform::fromScale(2, 2) *
                           aboutCentre(QSizeF(size()), sway.rotation, sway.offset, kDrunkScale);
  transformPictureInto(frame_, blurred.image, place, size());
  return frame_;
}

}  // namespace vidlark::mainwindow
