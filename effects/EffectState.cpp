/*
 * Makes each effect's kept frames on first request, one slot per enum value, and returns the same
 * object on later requests.
 */
#include "effects/EffectState.h"

#include "effects/EffectDescriptor.h"

namespace vidlark::effects {

KeptFrames* EffectState::keptFramesOf(const EffectDescriptor& descriptor) {
  // An effect with no maker gets null and its slot stays empty.
  if (!descriptor.makeKeptFrames)
    return nullptr;
  std::unique_ptr<KeptFrames>& kept = kept_[static_cast<std::size_t>(descriptor.effect)];
  if (!kept)
    kept = descriptor.makeKeptFrames();
  return kept.get();
}

}  // namespace vidlark::effects
