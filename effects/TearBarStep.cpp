/*
 * Places a tear bar from the picture size and time, then lays a shifted, brightened copy of the
 * picture inside it over the original. Old TV and VHS call it with their own bar constants.
 */
#include "effects/TearBarStep.h"

#include <cmath>

#include "effects/EffectTime.h"
#include "platform/gfx/Filters.h"

namespace vidlark::effects {

gfx::Rect tearBarRect(const TearBar& bar, double width, double height, double time) {
  double h = bar.heightFraction * height;
  // The negated test also catches a NaN height, which becomes 4 like any height of 4 or less.
  if (!(h > 4)) {
    h = 4;
  }
  // The centre swings between 0.08 H and 0.92 H.
  const double centre = (0.5 + 0.42 * std::sin(reducedPhase(bar.angularRate, time, bar.phase))) * height;
  return {0, centre - h / 2, width, h};
}

gfx::Image applyTearBar(const gfx::Image& picture, const TearBar& bar, double width, double height, double time) {
  const gfx::Rect rect = tearBarRect(bar, width, height, time);
  if (!(rect.height > 0)) {
    return picture;
  }
  // Clamping first extends the edge pixels outwards, so shifting by d leaves no transparent gap at
  // the side of the bar.
  const gfx::Image strip = gfx::filters::colorControls(
      picture.clampedToExtent().transformed(gfx::Affine::translation(bar.shift, 0)).cropped(rect),
      {.brightness = 0.12, .contrast = 1.2});
  return strip.compositedOver(picture);
}

}  // namespace vidlark::effects
