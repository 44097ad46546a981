/*
 * Turns the picture into a cold negative through a fixed chain of filters, each stage feeding the
 * next, then crops the result back to the input's extent. It ignores the frame time and keeps no
 * state.
 */
#include "effects/XRayEffect.h"

#include "platform/gfx/Filters.h"

namespace vidlark::effects {

gfx::Image applyXRay(const gfx::Image& picture) {
  // Taken before any filtering, so that the final crop can return the picture at the input's
  // extent, as renderers must.
  const gfx::Rect extent = picture.extent();
  namespace filters = gfx::filters;
  // Saturation 0 makes the picture grey before it is inverted, so the false-colour step maps one
  // brightness to its navy-to-ice ramp.
  const gfx::Image inverted = filters::colorInvert(filters::colorControls(picture, {.saturation = 0, .contrast = 1.1}));
  const gfx::Image toned = filters::falseColor(filters::colorControls(inverted, {.brightness = 0.03, .contrast = 1.5}),
                                               {.color0 = {0.01, 0.02, 0.07}, .color1 = {0.78, 0.93, 1.0}});
  const gfx::Image glowing = filters::bloom(toned, {.radius = 3.0, .intensity = 0.28});
  return filters::vignette(glowing, {.intensity = 1.2, .radius = 1.5}).cropped(extent);
}

// The render ignores its EffectFrame: no time, inset, kept frames or maker.
constexpr EffectDescriptor kXRayDescriptor{
    .effect = VideoEffect::xray,
    .rawValue = "xray",
    .displayName = "X-Ray",
    .symbolName = "bone.fill",
    .render = [](const gfx::Image& picture, const EffectFrame&) { return applyXRay(picture); },
};

}  // namespace vidlark::effects
