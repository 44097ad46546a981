#pragma once

#include <functional>
#include <string>

#include "effects/KeptAssetMaker.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// A layer that depends only on position (thresholded noise and its blur) and moves by whole pixels from frame to
// frame: its pixels are worked out once per extent and each frame shows a view of them, which copies nothing.
//
// The pattern is made to repeat every H rows (H the extent's height, so nothing repeats within one frame); it is
// kept two periods high, so that every window of H rows is one run of kept rows.
//
// `build(period)` returns the pattern for the noise cut to `period` (the columns the views may read, rows
// [y0, y0 + H)) and repeated upwards and downwards (tiledVertically), so that everything made from it repeats too.
using PatternBuilder = std::function<gfx::Image(const gfx::Rect& period)>;

// The pattern named `name` moved by (dx, dy) whole pixels and cropped to `extent`; |dx| must not exceed `reachX`.
// Patterns are kept for the two most recent extent and name pairs; an extent too large to keep (or a shift beyond
// the reach) is worked out directly. A pattern not kept yet is made through `maker` (at once without one); while
// the maker has it in hand, the result is the empty image. `build` may then run on the maker's thread: it must own
// what it reads.
gfx::Image scrolledPattern(const std::string& name, const gfx::Rect& extent, int reachX, const PatternBuilder& build,
                           int dx, int dy, KeptAssetMaker* maker = nullptr);

}  // namespace vidlark::effects
