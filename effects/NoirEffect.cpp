#include "effects/NoirEffect.h"

#include "platform/gfx/Filter.h"

namespace vidlark::effects {

gfx::Image applyNoir(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  const gfx::Image base = picture.applyingFilter(
      "CIColorControls",
      {{gfx::kCIInputSaturationKey, 0.0}, {gfx::kCIInputContrastKey, 1.6}, {gfx::kCIInputBrightnessKey, 0.02}});
  const gfx::Image edges = base.applyingFilter("CIEdges", {{gfx::kCIInputIntensityKey, 2.0}})
                               .applyingFilter("CIColorControls", {{gfx::kCIInputBrightnessKey, -0.4}});
  return edges.applyingFilter("CIScreenBlendMode", {{gfx::kCIInputBackgroundImageKey, base}})
      .applyingFilter("CIFalseColor",
                      {{"inputColor0", gfx::Color{0.02, 0.02, 0.03}}, {"inputColor1", gfx::Color{0.92, 0.93, 0.95}}})
      .applyingFilter("CIBloom", {{gfx::kCIInputRadiusKey, 4.0}, {gfx::kCIInputIntensityKey, 0.35}})
      .applyingFilter("CIVignette", {{gfx::kCIInputIntensityKey, 1.1}, {gfx::kCIInputRadiusKey, 1.6}})
      .cropped(extent);
}

}  // namespace vidlark::effects
