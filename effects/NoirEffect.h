#pragma once

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// "Noir": high-contrast black and white with its own edges screened back in, toned black to silver, with a soft
// glow and a vignette.
gfx::Image applyNoir(const gfx::Image& picture);

extern const EffectDescriptor kNoirDescriptor;

}  // namespace vidlark::effects
