/*
 * Only shifts the content by its inset and grows the reported box to match, adding no pixels of
 * its own.
 */
#include "overlay/CornerBoxStyle.h"

namespace vidlark {

CornerBox PlainCornerBoxStyle::pictureInPictureFrame(const gfx::Image& camera, double width, double height,
                                                     const SharedSettings&) const {
  // An inset of 3 on each side makes the box 6 larger in each direction.
  return {camera.transformed(gfx::Affine::translation(3, 3)), width + 6, height + 6};
}

CornerBox PlainCornerBoxStyle::floatingImageFrame(const gfx::Image& image, double width, double height,
                                                  const FloatingImageOptions& options, const SharedSettings&) const {
  const double b = options.borderWidth;
  return {image.transformed(gfx::Affine::translation(b, b)), width + 2 * b, height + 2 * b};
}

}  // namespace vidlark
