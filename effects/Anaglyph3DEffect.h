#pragma once

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// "3D": a grey picture doubled into a red copy moved 10 pixels left and a cyan copy moved 10 pixels right, screened
// together, as seen through red-cyan glasses.
gfx::Image applyAnaglyph3D(const gfx::Image& picture);

extern const EffectDescriptor kAnaglyph3DDescriptor;

}  // namespace vidlark::effects
