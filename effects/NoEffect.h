#pragma once

#include "effects/EffectDescriptor.h"

namespace vidlark::effects {

// The case none: the picture unchanged.
extern const EffectDescriptor kNoEffectDescriptor;

}  // namespace vidlark::effects
