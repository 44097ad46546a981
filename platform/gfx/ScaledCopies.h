#pragma once

#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::gfx {

// Copies of `picture`, each enlarged or reduced about `centre` by one of `scales` (in order), cropped to `crop`, its
// alpha scaled by `alpha` and laid source-over onto what lies below, starting from `base`; the last copy ends on
// top and the result is cropped to `crop`. The same picture as that chain of transforms, crops, fades and
// composites, worked out in one pass: each output row is written once, with every copy sampled into it while it
// stays in the cache.
Image scaledCopiesOver(const Image& base, const Image& picture, Point centre, std::vector<double> scales, double alpha,
                       const Rect& crop);

}  // namespace vidlark::gfx
