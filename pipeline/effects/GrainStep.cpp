/*
 * Lays grey random noise over the picture as grain. When the noise generator or its output is
 * missing, the picture comes back unchanged.
 */
#include "pipeline/effects/GrainStep.h"

#include "platform/gfx/Filter.h"

namespace vidlark::effects {

gfx::Image applyGrain(const gfx::Image& picture, const gfx::Rect& extent, double alpha) {
  const std::optional<gfx::Filter> generator = gfx::Filter::make("CIRandomGenerator");
  if (!generator) {
    return picture;
  }
  const std::optional<gfx::Image> noise = generator->outputImage();
  if (!noise) {
    return picture;
  }
  // The noise is cropped to the extent, made grey by zero saturation, and its alpha scaled by
  // `alpha` (0.16 for Old TV) before it goes over the picture.
  const gfx::Image grain = noise->cropped(extent)
                               .applyingFilter("CIColorControls", {{gfx::kCIInputSaturationKey, 0.0}})
                               .applyingFilter("CIColorMatrix", {{"inputAVector", gfx::Vector(0, 0, 0, alpha)}});
  return grain.compositedOver(picture);
}

}  // namespace vidlark::effects
