#include "effects/XRayEffect.h"

#include "platform/gfx/Filter.h"

namespace vidlark::effects {

gfx::Image applyXRay(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  return picture.applyingFilter("CIColorControls", {{gfx::kCIInputSaturationKey, 0.0}, {gfx::kCIInputContrastKey, 1.1}})
      .applyingFilter("CIColorInvert")
      .applyingFilter("CIColorControls", {{gfx::kCIInputContrastKey, 1.5}, {gfx::kCIInputBrightnessKey, 0.03}})
      .applyingFilter("CIFalseColor",
                      {{"inputColor0", gfx::Color{0.01, 0.02, 0.07}}, {"inputColor1", gfx::Color{0.78, 0.93, 1.0}}})
      .applyingFilter("CIBloom", {{gfx::kCIInputRadiusKey, 3.0}, {gfx::kCIInputIntensityKey, 0.28}})
      .applyingFilter("CIVignette", {{gfx::kCIInputIntensityKey, 1.2}, {gfx::kCIInputRadiusKey, 1.5}})
      .cropped(extent);
}

}  // namespace vidlark::effects
