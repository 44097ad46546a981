#include "mainwindow/DrunkModeImitation.h"

#include <QPainter>

#include <cmath>
#include <cstring>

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

// `picture` on `layer`, a transparent picture `margin` pixels larger on every side (reused from the last tick), with
// `ghost` laid over it at `ghostAt` (in the picture's pixels) and cut to the picture's frame.
void layWithGhost(QImage& layer, const QImage& picture, int margin, const QImage& ghost, QPoint ghostAt) {
  reusePicture(layer, picture.size() + QSize(2 * margin, 2 * margin));
  if (layer.isNull()) {
    return;
  }
  layer.fill(Qt::transparent);
  const auto rowBytes = static_cast<std::size_t>(picture.width()) * 4;
  for (int y = 0; y < picture.height(); ++y) {
    std::memcpy(layer.scanLine(y + margin) + 4 * margin, picture.constScanLine(y), rowBytes);
  }
  QPainter painter(&layer);
  painter.setClipRect(QRect(QPoint(margin, margin), picture.size()));
  painter.drawImage(ghostAt + QPoint(margin, margin), ghost);
}

// The ghost's top-left corner in whole pixels of the full-size picture.
QPoint ghostCorner(const BlurredPicture& ghost, const DrunkSway& sway) {
  const QPointF corner = QPointF(ghost.origin) + sway.ghostOffset;
  return {static_cast<int>(std::lround(corner.x())), static_cast<int>(std::lround(corner.y()))};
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
  // The blur spreads past the frame; the sway below may bring some of that rim into view.
  layWithGhost(swaying_, tinted_, kFullSizeMargin, ghost_.image, ghostCorner(ghost_, sway));
  blurInto(blurred_, swaying_, sway.blur);
  const QTransform place = QTransform::fromTranslate(-kFullSizeMargin, -kFullSizeMargin) *
                           aboutCentre(QSizeF(size()), sway.rotation, sway.offset, kDrunkScale);
  transformPictureInto(frame_, blurred_, place, size());
  return frame_;
}

QImage DrunkModeImitation::composeHalfSize(const DrunkSway& sway) {
  const QPoint corner = ghostCorner(ghost_, sway);
  const int dx = corner.x() & 1, dy = corner.y() & 1;  // the shifted halves keep the odd pixel
  layWithGhost(swaying_, tintedHalf_, kHalfSizeMargin, ghostHalves_[dx][dy],
               QPoint((corner.x() - dx) / 2, (corner.y() - dy) / 2));
  blurInto(blurred_, swaying_, 0.5 * std::sqrt(sway.blur * sway.blur - kHalfSizeBlurVariance));
  const QTransform place = QTransform::fromTranslate(-kHalfSizeMargin, -kHalfSizeMargin) * QTransform::fromScale(2, 2) *
                           aboutCentre(QSizeF(size()), sway.rotation, sway.offset, kDrunkScale);
  transformPictureInto(frame_, blurred_, place, size());
  return frame_;
}

}  // namespace vidlark::mainwindow
