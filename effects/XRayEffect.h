#pragma once

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// "X-Ray": a cold, inverted, glowing negative: grey, inverted, hardened, toned from near-black navy to pale ice
// blue, bloomed and vignetted.
gfx::Image applyXRay(const gfx::Image& picture);

extern const EffectDescriptor kXRayDescriptor;

}  // namespace vidlark::effects
