/*
 * Collects every effect's descriptor in one constant array in enum order, and looks a descriptor
 * up by the enum's value.
 */
#include "effects/EffectList.h"

#include <array>

#include "effects/Anaglyph3DEffect.h"
#include "effects/CableAccessEffect.h"
#include "effects/CyberOpsEffect.h"
#include "effects/DreamSequenceEffect.h"
#include "effects/DrunkModeEffect.h"
#include "effects/FlameEffect.h"
#include "effects/MissionControlEffect.h"
#include "effects/NightOpsEffect.h"
#include "effects/NoEffect.h"
#include "effects/NoirEffect.h"
#include "effects/OldTVEffect.h"
#include "effects/SecurityCamEffect.h"
#include "effects/SnowEffect.h"
#include "effects/ThermalEffect.h"
#include "effects/VHSEffect.h"
#include "effects/XRayEffect.h"

namespace vidlark::effects {

namespace {

// In picker order. The descriptors are constants, so this list is whole before any code runs.
constexpr std::array kEffects = {
    &kNoEffectDescriptor, &kOldTVDescriptor,     &kSecurityCamDescriptor,    &kFlameDescriptor,
    &kVHSDescriptor,      &kThermalDescriptor,   &kSnowDescriptor,           &kAnaglyph3DDescriptor,
    &kNightOpsDescriptor, &kCyberOpsDescriptor,  &kCableAccessDescriptor,    &kXRayDescriptor,
    &kNoirDescriptor,     &kDrunkModeDescriptor, &kMissionControlDescriptor, &kDreamSequenceDescriptor,
};
// Only the count is checked. A case added without a descriptor fails to compile, but the order
// must match the enum by hand.
static_assert(kEffects.size() == videoEffectCount, "one descriptor per case");

}  // namespace

std::span<const EffectDescriptor* const> effectDescriptors() {
  return kEffects;
}

const EffectDescriptor& descriptorOf(VideoEffect effect) {
  const auto index = static_cast<std::size_t>(effect);
  // The index is the enum's value; any value that converts to an index at or past the array's size
  // falls back to the none descriptor.
  return index < kEffects.size() ? *kEffects[index] : kNoEffectDescriptor;
}

}  // namespace vidlark::effects
