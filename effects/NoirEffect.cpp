/*
 * Builds the Noir look: a grey, contrasty base with its dimmed edges screened back on top, toned
 * between near-black and a pale cool white, then bloomed, vignetted and cropped to the input's
 * bounds.
 */
#include "effects/NoirEffect.h"

#include "platform/gfx/Filters.h"

namespace vidlark::effects {

gfx::Image applyNoir(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  namespace filters = gfx::filters;
  const gfx::Image base = filters::colorControls(picture, {.saturation = 0, .brightness = 0.02, .contrast = 1.6});
  // The edges are dimmed first so the screen blend lightens the base along outlines only slightly.
  const gfx::Image edges = filters::colorControls(filters::edges(base, 2.0), {.brightness = -0.4});
  // False colour maps dark to color0 and light to color1, tinting the grey without adding
  // saturation.
  const gfx::Image toned = filters::falseColor(filters::screenBlend(edges, base),
                                               {.color0 = {0.02, 0.02, 0.03}, .color1 = {0.92, 0.93, 0.95}});
  const gfx::Image glowing = filters::bloom(toned, {.radius = 4.0, .intensity = 0.35});
  return filters::vignette(glowing, {.intensity = 1.1, .radius = 1.6}).cropped(extent);
}

constexpr EffectDescriptor kNoirDescriptor{
    .effect = VideoEffect::noir,
    .rawValue = "noir",
    .displayName = "Noir",
    .symbolName = "film",
    .render = [](const gfx::Image& picture, const EffectFrame&) { return applyNoir(picture); },
};

}  // namespace vidlark::effects
