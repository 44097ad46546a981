#include "mainwindow/DrunkModeImitation.h"

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"

namespace vidlark::mainwindow {

void DrunkModeImitation::prepare(const QImage& picture) {
  tinted_ = PreviewColorMatrix().saturation(0.75).contrast(0.88).multiply(1.1, 1.0, 0.85).apply(picture);
  BlurredPicture ghost = blurredPicture(PreviewColorMatrix().saturation(0.75).apply(picture), 5);
  ghost.image = PreviewColorMatrix().apply(ghost.image, 0.55);
  ghost_ = ghost;
}

QImage DrunkModeImitation::compose(double t) {
  const DrunkSway sway = drunkSway(t);
  QImage swaying = tinted_.copy();
  composite(swaying, ghost_.image, QPointF(ghost_.origin) + sway.ghostOffset);
  // The blur spreads past the frame; the sway below may bring some of that rim into view.
  const BlurredPicture blurred = blurredPicture(swaying, sway.blur);
  const QTransform place = QTransform::fromTranslate(blurred.origin.x(), blurred.origin.y()) *
                           aboutCentre(QSizeF(size()), sway.rotation, sway.offset, kDrunkScale);
  return transformedPicture(blurred.image, place, size());
}

}  // namespace vidlark::mainwindow
