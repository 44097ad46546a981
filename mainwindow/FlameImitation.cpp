#include "mainwindow/FlameImitation.h"

#include <QPainter>

#include "mainwindow/FlameEmbersOverlay.h"
#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"

namespace vidlark::mainwindow {

void FlameImitation::prepare(const QImage& picture) {
  picture_ = picture;
  const int w = picture.width();
  outerGlow_ = linearGradientLayer(
      QSize(w, static_cast<int>(kOuterGlowHeight)), UnitPoint::bottom, UnitPoint::top,
      {previewColor(PreviewColor::orange, 0.5), previewColor(PreviewColor::red, 0.25), QColor(0, 0, 0, 0)});
  coreGlow_ = linearGradientLayer(
      QSize(w, static_cast<int>(kCoreGlowHeight)), UnitPoint::bottom, UnitPoint::top,
      {previewRgb(1.0, 0.95, 0.6, 0.7), previewColor(PreviewColor::orange, 0.35), QColor(0, 0, 0, 0)});
  embers_ = transparentPicture(picture.size());
  if (emberSprites_.empty()) {
    emberSprites_ = FlameEmbersOverlay::sprites();
  }
}

QImage FlameImitation::compose(double t) {
  // The flicker moves the brightness, so the colour chain is applied at every tick (still one pass).
  QImage out = PreviewColorMatrix()
                   .saturation(1.08)
                   .contrast(1.04)
                   .brightness(flameFlicker(t))
                   .multiply(1.0, 0.85, 0.7)
                   .apply(picture_);
  const double h = size().height();
  composite(out, outerGlow_, QPointF(0, h - kOuterGlowHeight), PreviewBlend::screen, flameOuterGlowOpacity(t));
  composite(out, coreGlow_, QPointF(0, h - kCoreGlowHeight), PreviewBlend::screen, flameCoreGlowOpacity(t));
  embers_.fill(Qt::transparent);
  {
    QPainter painter(&embers_);
    FlameEmbersOverlay{t}.draw(painter, QSizeF(size()), emberSprites_);
  }
  composite(out, embers_, QPointF(0, 0), PreviewBlend::screen, 0.6);
  return out;
}

}  // namespace vidlark::mainwindow
