/*
 * Builds the NightOps look: a greyed, high-contrast, slightly darkened grade whose level survives
 * only in red, under a heavy vignette, cropped to the input's bounds; the descriptor's render
 * ignores the frame.
 */
#include "effects/NightOpsEffect.h"

#include "platform/gfx/Filters.h"

namespace vidlark::effects {

gfx::Image applyNightOps(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  const gfx::Vector zero(0, 0, 0, 0);
  const gfx::Image graded =
      gfx::filters::colorControls(picture, {.saturation = 0, .brightness = -0.05, .contrast = 2.2});
  // With saturation already zero, red holds the grey level; zeroing the green and blue rows leaves
  // those channels at zero.
  const gfx::Image red = gfx::filters::colorMatrix(graded, {.green = zero, .blue = zero});
  return gfx::filters::vignette(red, {.intensity = 1.6, .radius = 1.3}).cropped(extent);
}

constexpr EffectDescriptor kNightOpsDescriptor{
    .effect = VideoEffect::nightOps,
    .rawValue = "nightOps",
    .displayName = "NightOps",
    .symbolName = "target",
    .render = [](const gfx::Image& picture, const EffectFrame&) { return applyNightOps(picture); },
};

}  // namespace vidlark::effects
