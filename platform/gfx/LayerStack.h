#pragma once

#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::gfx {

// One picture of a stack, with the alpha it is laid over with.
struct StackLayer {
  Image picture;
  double alpha = 1;
};

// Each layer's picture, its pixels scaled by the layer's alpha, laid source-over onto what lies below, starting from
// `base`, in order (the last ends on top); the result cropped to `crop`. The same picture as that chain of fades,
// composites and crops, worked out in one pass: each output row is written once, with every layer laid into it
// while it stays in the cache.
Image layersOver(const Image& base, const std::vector<StackLayer>& layers, const Rect& crop);

}  // namespace vidlark::gfx
