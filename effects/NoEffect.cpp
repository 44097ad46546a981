/*
 * Registers the none case, whose render returns the input picture unchanged and ignores the frame.
 */
#include "effects/NoEffect.h"

namespace vidlark::effects {

constexpr EffectDescriptor kNoEffectDescriptor{
    .effect = VideoEffect::none,
    .rawValue = "none",
    .displayName = "None",
    .symbolName = "circle.slash",
    .render = [](const gfx::Image& picture, const EffectFrame&) { return picture; },
};

}  // namespace vidlark::effects
