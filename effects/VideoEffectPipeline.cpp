#include "effects/VideoEffectPipeline.h"

#include "effects/EffectList.h"

namespace vidlark::effects {

gfx::Image applyVideoEffect(VideoEffect effect, const gfx::Image& picture, double time, double bottomInset,
                            EffectState& state) {
  const EffectDescriptor& descriptor = descriptorOf(effect);
  KeptAssetMaker& pieces = state.pieces();
  pieces.beginFrame();
  gfx::Image treated =
      descriptor.render(picture, {time, bottomInset, state.keptFramesOf(descriptor), state.keeper(), &pieces});
  // A kept piece is still being made: the frame goes out without the effect rather than waiting for it.
  return pieces.waiting() ? picture : treated;
}

}  // namespace vidlark::effects
