#include "mainwindow/FlameImitation.h"

#include <QPainter>
#include <QRegion>

#include <cmath>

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
  // The embers are a few small sprites: only the squares they cover are cleared, drawn and screened over the
  // picture (a clear pixel screens to no change, so the rest of the layer need not be).
  const FlameEmbersOverlay embers{t};
  const std::vector<PreviewParticle> particles = embers.particles(QSizeF(size()));
  QRegion covered;
  for (std::size_t i = 0; i < particles.size() && i < emberSprites_.size(); ++i) {
    const Sprite& sprite = emberSprites_[i];
    // Where drawSprite puts it.
    const QPointF topLeft = particles[i].centre - sprite.centre;
    covered += QRect(QPoint(static_cast<int>(std::lround(topLeft.x())), static_cast<int>(std::lround(topLeft.y()))),
                     sprite.image.size());
  }
  covered &= embers_.rect();
  {
    QPainter painter(&embers_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : covered) {
      painter.fillRect(r, Qt::transparent);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    embers.draw(painter, QSizeF(size()), emberSprites_);
  }
  {
    QPainter painter(&out);
    painter.setCompositionMode(compositionMode(PreviewBlend::screen));
    painter.setOpacity(0.6);
    for (const QRect& r : covered) {
      painter.drawImage(r.topLeft(), embers_, r);
    }
  }
  return out;
}

}  // namespace vidlark::mainwindow
