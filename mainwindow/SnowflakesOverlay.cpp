/*
 * Computes the 22 snowflakes' places, sizes and opacities from time alone, and draws them with one
 * sprite per flake index.
 */
#include "mainwindow/SnowflakesOverlay.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectTime.h"

namespace vidlark::mainwindow {

namespace {

bool drawable(QSizeF size) {
  return size.width() > 0 && size.height() > 0;
}

}  // namespace

std::vector<PreviewParticle> SnowflakesOverlay::particles(QSizeF size) const {
  std::vector<PreviewParticle> flakes;
  if (!drawable(size)) {
    return flakes;
  }
  for (int i = 0; i < kCount; ++i) {
    const double s = 17.233 * i;
    const double period = floatMod(s, 3.5) + 4.5;
    const double phase = particlePhase(time, s, period);
    PreviewParticle flake;
    // The seed s gives each flake its own column, period and radius; phase 0 puts the centre a
    // tenth of the height above the frame and phase 1 a tenth below it, with a 16-point sideways
    // sway.
    flake.centre = QPointF(floatMod(s, size.width()) + 16 * effects::sinAt(0.8, time, s),
                           -0.1 * size.height() + 1.2 * size.height() * phase);
    // Matches the radius sprites() gives sprite i.
    flake.radius = floatMod(s, 2.6) + 1;
    // Fades in to 0.8 over the first 8 % of the fall and out over the last 15 %: phase 0.04 and
    // phase 0.925 both give 0.4.
    if (phase < 0.08) {
      flake.alpha = 0.8 * phase / 0.08;
    } else if (phase <= 0.85) {
      flake.alpha = 0.8;
    } else {
      flake.alpha = std::max(0.0, 0.8 * (1 - phase) / 0.15);
    }
    flakes.push_back(flake);
  }
  return flakes;
}

std::vector<Sprite> SnowflakesOverlay::sprites() {
  std::vector<Sprite> out;
  for (int i = 0; i < kCount; ++i) {
    out.push_back(discSprite(floatMod(17.233 * i, 2.6) + 1, Qt::white, kBlur));
  }
  return out;
}

void SnowflakesOverlay::draw(QPainter& painter, QSizeF size, const std::vector<Sprite>& sprites) const {
  drawSprites(painter, particles(size), sprites);
}

}  // namespace vidlark::mainwindow
