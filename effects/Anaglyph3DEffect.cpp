#include "effects/Anaglyph3DEffect.h"

#include "platform/gfx/Filter.h"

namespace vidlark::effects {

gfx::Image applyAnaglyph3D(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  const gfx::Vector zero(0, 0, 0, 0);
  const gfx::Image grey =
      picture.applyingFilter("CIColorControls", {{gfx::kCIInputSaturationKey, 0.0}, {gfx::kCIInputContrastKey, 1.1}});
  // Moving a copy and changing its colours commute (the matrix works pixel by pixel); moving first lets the
  // whole-pixel move read the grey picture in place and the matrix write straight into the blend's input.
  const gfx::Image red = grey.transformed(gfx::Affine::translation(-10, 0))
                             .applyingFilter("CIColorMatrix", {{"inputGVector", zero}, {"inputBVector", zero}});
  const gfx::Image cyan =
      grey.transformed(gfx::Affine::translation(10, 0)).applyingFilter("CIColorMatrix", {{"inputRVector", zero}});
  return red.applyingFilter("CIScreenBlendMode", {{gfx::kCIInputBackgroundImageKey, cyan}}).cropped(extent);
}

}  // namespace vidlark::effects
