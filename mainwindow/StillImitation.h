#pragma once

#include <QColor>

#include <optional>
#include <vector>

#include "effects/VideoEffect.h"
#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// A vignette: clear inside r0, black at `opacity` outside r1 (points).
struct PreviewVignette {
  double opacity = 0;
  double r0 = 0;
  double r1 = 0;
};

// A gradient laid over the picture.
struct GradientOverlay {
  UnitPoint start = UnitPoint::bottom;
  UnitPoint end = UnitPoint::top;
  std::vector<QColor> colors;
  PreviewBlend blend = PreviewBlend::normal;
  double opacity = 1;
};

// What a still imitation does to the picture, in order: the colour chain, a gradient, the fixed cable lines, the
// vignette.
struct StillRecipe {
  PreviewColorMatrix color;
  std::optional<GradientOverlay> gradient;
  bool cableLines = false;
  std::optional<PreviewVignette> vignette;
};

// The recipe of thermal, cyberOps, nightOps, cableAccess, xray and noir; nothing for the other effects.
std::optional<StillRecipe> stillRecipe(VideoEffect effect);

// The imitations that do not move: drawn once per picture and size and kept whole. anaglyph3D is the red and cyan
// pair of copies; the others follow their recipe.
class StillImitation : public PreviewImitation {
 public:
  explicit StillImitation(VideoEffect effect);

  // The 3D copies' sideways move in points.
  static constexpr double kAnaglyphShift = 6;

 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  VideoEffect effect_;
  QImage result_;
};

// The vignette layer laid over `picture` (normal blending).
void applyVignette(QImage& picture, const PreviewVignette& vignette);

}  // namespace vidlark::mainwindow
