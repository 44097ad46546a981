/*
 * Turns the picture into a red-cyan anaglyph. One slightly contrasted grey copy is split into a
 * red-only copy shifted left and a cyan (green plus blue) copy shifted right, and the two are
 * screened back together.
 */
#include "pipeline/effects/Anaglyph3DEffect.h"

#include "platform/gfx/Filter.h"

namespace vidlark::effects {

gfx::Image applyAnaglyph3D(const gfx::Image& picture) {
  const gfx::Rect extent = picture.extent();
  const gfx::Vector zero(0, 0, 0, 0);
  const gfx::Image grey =
      picture.applyingFilter("CIColorControls", {{gfx::kCIInputSaturationKey, 0.0}, {gfx::kCIInputContrastKey, 1.1}});
  // Zeroing the green and blue rows of the matrix leaves only red. Red moves 10 units left and
  // cyan 10 units right, so the two copies sit 20 units apart.
  const gfx::Image red = grey.applyingFilter("CIColorMatrix", {{"inputGVector", zero}, {"inputBVector", zero}})
                             .transformed(gfx::Affine::translation(-10, 0));
  const gfx::Image cyan =
      grey.applyingFilter("CIColorMatrix", {{"inputRVector", zero}}).transformed(gfx::Affine::translation(10, 0));
  // Screen recombines the channels. Cropping to the original extent drops the strips that the
  // shifts pushed past the edges.
  return red.applyingFilter("CIScreenBlendMode", {{gfx::kCIInputBackgroundImageKey, cyan}}).cropped(extent);
}

}  // namespace vidlark::effects
