#include "effects/NightOpsEffect.h"

#include "platform/gfx/Filter.h"

namespace vidlark::effects {

gfx::Image applyNightOps(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  const gfx::Vector zero(0, 0, 0, 0);
  return picture
      .applyingFilter(
          "CIColorControls",
          {{gfx::kCIInputSaturationKey, 0.0}, {gfx::kCIInputContrastKey, 2.2}, {gfx::kCIInputBrightnessKey, -0.05}})
      .applyingFilter("CIColorMatrix", {{"inputGVector", zero}, {"inputBVector", zero}})
      .applyingFilter("CIVignette", {{gfx::kCIInputIntensityKey, 1.6}, {gfx::kCIInputRadiusKey, 1.3}})
      .cropped(extent);
}

}  // namespace vidlark::effects
