/*
 * Renders a picture into pixels of its own over the part a later frame can show: its extent meets
 * the published frame grown by the margin, and that region is widened outwards to whole pixels.
 * The result is cropped back to the picture's extent. KeptPictureRenderer creates its context only
 * on its first keep.
 */
#include "effects/KeptPicture.h"

#include <cmath>
#include <utility>

namespace vidlark::effects {

gfx::Rect keptPictureRegion(const gfx::Rect& extent, double margin) {
  const gfx::Rect frame = gfx::Rect{0, 0, 1280, 720}.grownBy(margin, margin);
  const gfx::Rect r = extent.intersected(frame);
  if (r.isEmpty())
    return gfx::Rect::null();
  // Whole pixels, so that the kept pixels sit exactly where they were rendered.
  const double x0 = std::floor(r.x), y0 = std::floor(r.y);
  // Rounds outwards: x = 10.3 with width 5 gives x0 = 10 and x1 = 16, so the width becomes 6.
  const double x1 = std::ceil(r.x + r.width), y1 = std::ceil(r.y + r.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

gfx::Image renderKeptPicture(const gfx::Image& picture, gfx::Context& context, double margin) {
  const gfx::Rect region = keptPictureRegion(picture.extent(), margin);
  if (region.isEmpty())
    return gfx::Image();
  const int x0 = static_cast<int>(region.x), y0 = static_cast<int>(region.y);
  const int w = static_cast<int>(region.width), h = static_cast<int>(region.height);
  // Cropping to the extent undoes the outward rounding, so the kept image never reaches beyond the
  // picture.
  return context.renderToImage(picture, gfx::PixelRect{x0, y0, x0 + w, y0 + h}).cropped(picture.extent());
}

gfx::Image KeptPictureRenderer::keep(const gfx::Image& picture) {
  if (!context_)
    context_ = std::make_unique<gfx::Context>(threads_);
  return renderKeptPicture(picture, *context_);
}

}  // namespace vidlark::effects
