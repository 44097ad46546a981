#include "effects/VideoEffectPipeline.h"

#include "effects/EffectList.h"

namespace vidlark::effects {

gfx::Image applyVideoEffect(VideoEffect effect, const gfx::Image& picture, double time, double bottomInset,
                            EffectState& state) {
  const EffectDescriptor& descriptor = descriptorOf(effect);
  return descriptor.render(picture, {time, bottomInset, state.keptFramesOf(descriptor), state.keeper()});
}

}  // namespace vidlark::effects
