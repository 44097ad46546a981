#include "effects/Anaglyph3DEffect.h"

#include "platform/gfx/Filters.h"

namespace vidlark::effects {

gfx::Image applyAnaglyph3D(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  const gfx::Vector zero(0, 0, 0, 0);
  const gfx::Image grey = gfx::filters::colorControls(picture, {.saturation = 0, .contrast = 1.1});
  // Moving a copy and changing its colours commute (the matrix works pixel by pixel); moving first lets the
  // whole-pixel move read the grey picture in place and the matrix write straight into the blend's input.
  const gfx::Image red =
      gfx::filters::colorMatrix(grey.transformed(gfx::Affine::translation(-10, 0)), {.green = zero, .blue = zero});
  const gfx::Image cyan = gfx::filters::colorMatrix(grey.transformed(gfx::Affine::translation(10, 0)), {.red = zero});
  return gfx::filters::screenBlend(red, cyan).cropped(extent);
}

constexpr EffectDescriptor kAnaglyph3DDescriptor{
    .effect = VideoEffect::anaglyph3D,
    .rawValue = "anaglyph3D",
    .displayName = "3D",
    .symbolName = "eyeglasses",
    .render = [](const gfx::Image& picture, const EffectFrame&) { return applyAnaglyph3D(picture); },
};

}  // namespace vidlark::effects
