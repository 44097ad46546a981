#pragma once

#include <memory>

#include "platform/gfx/Context.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// Pictures that an effect keeps for later frames are rendered into pixels of their own: a recipe would keep the
// camera buffer it reads alive (and the camera reuses its buffers), and would be computed again every frame.
//
// Only the part that a later frame can show is kept: the picture's extent intersected with the published frame
// (0, 0, 1280, 720) grown by `margin` on every side.
inline constexpr double kKeptPictureMargin = 96;
gfx::Rect keptPictureRegion(const gfx::Rect& extent, double margin = kKeptPictureMargin);

// The picture rendered over keptPictureRegion(its extent) with `context`, as an image of those pixels placed where
// they were (extent = that region); the empty image for an empty picture or region.
gfx::Image renderKeptPicture(const gfx::Image& picture, gfx::Context& context, double margin = kKeptPictureMargin);

// The context that renders kept pictures, made on first use (most effects keep nothing), with as many threads as
// the render that the pictures are kept for (`threads` counts the calling thread, as gfx::Context's does).
class KeptPictureRenderer {
 public:
  explicit KeptPictureRenderer(int threads = 2) : threads_(threads) {}
  gfx::Image keep(const gfx::Image& picture);

 private:
  int threads_;
  std::unique_ptr<gfx::Context> context_;
};

}  // namespace vidlark::effects
