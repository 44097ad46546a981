#pragma once

#include <memory>

#include "overlay/BoxStyleCache.h"
#include "overlay/CornerBoxStyle.h"

namespace vidlark {

// The corner boxes as the camera shows them: a rounded frame (radius 10) filled with the border colour
// (`overlayBorderColorHex`) under the content, a drop shadow, and for the floating image in Fancy Mode a highlight
// edge, a reflection below, a glow of the border colour around it and, unless the image is full screen, a tilt
// toward the middle of the picture. Back to front: glow, reflection, shadow, border fill, content, highlight edge
// (the last three cut to the rounded shape). The pieces that depend only on size and colour are kept between
// frames (BoxStyleCache).
class RoundedCornerBoxStyle final : public CornerBoxStyle {
 public:
  RoundedCornerBoxStyle();
  explicit RoundedCornerBoxStyle(BoxStyleCache::Options cache);

  // Always a 3-unit border, whatever the floating image's border setting; the normal shadow; never Fancy Mode.
  CornerBox pictureInPictureFrame(const gfx::Image& camera, double width, double height,
                                  const SharedSettings& settings) const override;
  CornerBox floatingImageFrame(const gfx::Image& image, double width, double height,
                               const FloatingImageOptions& options, const SharedSettings& settings) const override;

  const BoxStyleCache& cache() const { return *cache_; }

 private:
  std::unique_ptr<BoxStyleCache> cache_;
};

}  // namespace vidlark
