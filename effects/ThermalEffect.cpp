/*
 * Renders the thermal look by blurring the picture, passing it through the colour-mapping kernel
 * and vignetting the result.
 */
#include "effects/ThermalEffect.h"

#include "effects/EffectKernels.h"
#include "platform/gfx/Filters.h"

namespace vidlark::effects {

gfx::Image applyThermal(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  // The blur runs before the mapping, so the colour ramp follows smoothed brightness. The crop
  // drops the blur's spread beyond the extent.
  const gfx::Image blurred = picture.gaussianBlurred(2.5).cropped(extent);
  const std::optional<gfx::ColorKernel>& kernel = thermalMapKernel();
  if (!kernel) {
    return picture;
  }
  // A kernel that yields no image falls back to the blurred picture, which still gets the
  // vignette.
  const gfx::Image mapped = kernel->apply(extent, blurred).value_or(blurred);
  return gfx::filters::vignette(mapped, {.intensity = 1.4, .radius = 1.5}).cropped(extent);
}

constexpr EffectDescriptor kThermalDescriptor{
    .effect = VideoEffect::thermal,
    .rawValue = "thermal",
    .displayName = "Thermal",
    .symbolName = "thermometer.medium",
    .render = [](const gfx::Image& picture, const EffectFrame&) { return applyThermal(picture); },
};

}  // namespace vidlark::effects
