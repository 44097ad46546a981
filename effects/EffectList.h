#pragma once

#include <span>

#include "effects/EffectDescriptor.h"
#include "effects/VideoEffect.h"

namespace vidlark::effects {

// Every effect's descriptor, in the order of the effect picker, which is the order of the enum's cases.
std::span<const EffectDescriptor* const> effectDescriptors();

// The descriptor of `effect` (that of none for a value that names no case).
const EffectDescriptor& descriptorOf(VideoEffect effect);

}  // namespace vidlark::effects
