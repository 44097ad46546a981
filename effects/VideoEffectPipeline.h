#pragma once

#include "effects/EffectState.h"
#include "effects/VideoEffect.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// The renderer of the selected effect, applied to the frame's base picture (the aspect-filled camera or video
// picture, possibly larger than the frame and starting below or left of the origin). Effects that animate get the
// frame time t (seconds since 2001-01-01 UTC); Mission Control also gets the bar reserve at the bottom; effects that
// blend in earlier frames keep them in `state`. A renderer never fails and returns a picture cropped to its input's
// extent. `none` returns the picture unchanged, and so does an effect whose kept patterns or layers the state's
// maker has not finished (see KeptAssetMaker).
gfx::Image applyVideoEffect(VideoEffect effect, const gfx::Image& picture, double time, double bottomInset,
                            EffectState& state);

}  // namespace vidlark::effects
