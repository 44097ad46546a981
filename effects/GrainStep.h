#pragma once

#include "effects/KeptAssetMaker.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// Static grey grain laid over the picture: the random generator cropped to `extent`, made grey, its alpha scaled
// by `alpha` (Old TV 0.16, Local Cable 0.11). The generator has no time input, so the grain is the same in every
// frame; its pixels are rendered once per extent and kept, made through `maker` (at once without one; while the
// maker has them in hand, the picture is returned as it is). Without the generator (or its output) the picture is
// returned as it is.
gfx::Image applyGrain(const gfx::Image& picture, const gfx::Rect& extent, double alpha,
                      KeptAssetMaker* maker = nullptr);

}  // namespace vidlark::effects
