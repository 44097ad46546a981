#include "mainwindow/DreamSequenceImitation.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"

namespace vidlark::mainwindow {

namespace {

constexpr int kOrbs = 6;
constexpr int kEchoes = 4;

QSize halfOf(QSize size) {
  return {std::max(1, size.width() / 2), std::max(1, size.height() / 2)};
}

}  // namespace

void DreamSequenceImitation::prepare(const QImage& picture) {
  picture_ = picture;
  const QImage small = resizedPicture(picture, halfOf(picture.size()));
  // Radii halve with the size: blur 10 and blur 4 of the full picture.
  glowHalf_ = PreviewColorMatrix().brightness(0.1).apply(blurredInFrame(small, 5), 0.5);
  echoHalf_ = PreviewColorMatrix().apply(blurredInFrame(small, 2), 0.12);
  vignette_ = vignetteLayer(picture.size(), 0.2, 60, 240);
  if (orbs_.empty()) {
    for (int i = 0; i < kOrbs; ++i) {
      const DreamOrb orb = dreamOrb(i, QSizeF(1, 1), 0);
      orbs_.push_back(discSprite(11, QColor::fromHsvF(static_cast<float>(orb.hue), 0.25f, 1.0f, 0.3f), 6));
    }
  }
}

QImage DreamSequenceImitation::compose(double t) {
  const DreamDrift drift = dreamDrift(t);
  PreviewColorMatrix()
      .saturation(0.92)
      .contrast(0.88)
      .brightness(0.03)
      .hueRotation(drift.hueDegrees)
      .applyInto(softened_, picture_);
  QImage& out = softened_;
  // Glow and echoes are all screened, and screening is order-free, so they are combined at half size first and
  // screened onto the picture once; each is warped straight onto the layer beneath it.
  const QSize half = glowHalf_.size();
  reusePicture(light_, half);
  if (light_.isNull()) {
    return QImage();
  }
  std::memcpy(light_.bits(), glowHalf_.constBits(), static_cast<std::size_t>(glowHalf_.sizeInBytes()));
  QImage& light = light_;
  const double zoom = dreamZoom(t);
  for (int k = 1; k <= kEchoes; ++k) {
    const double scale = dreamEchoScale(zoom, k);
    screenInPlace(light, echoHalf_, aboutCentre(QSizeF(half), 0, QPointF(), scale));
  }
  screenInPlace(out, light,
                QTransform::fromScale(static_cast<double>(size().width()) / half.width(),
                                      static_cast<double>(size().height()) / half.height()));
  {
    QPainter painter(&out);
    for (int i = 0; i < kOrbs; ++i) {
      drawSprite(painter, orbs_[static_cast<std::size_t>(i)], dreamOrb(i, QSizeF(size()), t).centre, 1);
    }
    painter.setOpacity(1);
    painter.drawImage(QPoint(0, 0), vignette_);
  }
  transformPictureInto(frame_, out, aboutCentre(QSizeF(size()), drift.rotation, drift.offset, drift.scale), size());
  return frame_;
}

}  // namespace vidlark::mainwindow
