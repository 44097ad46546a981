#pragma once

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// "NightOps": a hard, dark, red-only picture under a heavy vignette; green and blue are zero everywhere.
gfx::Image applyNightOps(const gfx::Image& picture);

extern const EffectDescriptor kNightOpsDescriptor;

}  // namespace vidlark::effects
