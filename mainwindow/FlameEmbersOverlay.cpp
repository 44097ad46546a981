/*
 * Computes the positions, sizes and opacities of the flame's rising embers from the overlay's time
 * alone, builds one disc sprite per ember, and draws the embers by pairing each particle with the
 * sprite at the same index.
 */
#include "mainwindow/FlameEmbersOverlay.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectTime.h"

namespace vidlark::mainwindow {

namespace {

bool drawable(QSizeF size) {
  return size.width() > 0 && size.height() > 0;
}

}  // namespace

std::vector<PreviewParticle> FlameEmbersOverlay::particles(QSizeF size) const {
  std::vector<PreviewParticle> embers;
  if (!drawable(size)) {
    return embers;
  }
  // Ember i has the seed s = 12.9898 i and a loop period in [3.2, 5.6) seconds; ember 0 has s = 0
  // and period 3.2.
  for (int i = 0; i < kCount; ++i) {
    const double s = 12.9898 * i;
    const double period = floatMod(s, 2.4) + 3.2;
    const double phase = particlePhase(time, s, period);
    PreviewParticle ember;
    // Phase 0 puts the ember at 1.05 h, just below the bottom edge, and phase 1 at -0.35 h, above
    // the top, while x sways 12 points either side of a column chosen by the seed.
    ember.centre = QPointF(floatMod(s, size.width()) + 12 * effects::sinAt(1.6, time, s),
                           1.05 * size.height() - 1.4 * size.height() * phase);
    ember.radius = floatMod(s, 2.2) + 1.4;
    // Fades in over the first 12% of the loop, holds full, and fades out over the last 30%; phase
    // 0.85 gives alpha 0.5.
    if (phase < 0.12) {
      ember.alpha = phase / 0.12;
    } else if (phase <= 0.7) {
      ember.alpha = 1;
    } else {
      ember.alpha = std::max(0.0, (1 - phase) / 0.3);
    }
    embers.push_back(ember);
  }
  return embers;
}

std::vector<Sprite> FlameEmbersOverlay::sprites() {
  std::vector<Sprite> out;
  for (int i = 0; i < kCount; ++i) {
    // The radius uses the same formula as particles(), so sprite i matches particle i; change both
    // together.
    out.push_back(discSprite(floatMod(12.9898 * i, 2.2) + 1.4, previewRgb(1.0, 0.75, 0.3), kBlur));
  }
  return out;
}

void FlameEmbersOverlay::draw(QPainter& painter, QSizeF size, const std::vector<Sprite>& sprites) const {
  drawSprites(painter, particles(size), sprites);
}

}  // namespace vidlark::mainwindow
