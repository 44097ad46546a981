#pragma once

#include "platform/gfx/Image.h"
#include "settings/OverlayPlacement.h"
#include "settings/SharedSettings.h"

namespace vidlark {

// A framed box built at the origin, with the box size that its placement uses (decorations such as shadows may
// reach beyond it).
struct CornerBox {
  gfx::Image image;
  double width = 0;
  double height = 0;
};

struct FloatingImageOptions {
  double borderWidth = 0;  // 3 with the border on, else 0
  bool fancyMode = false;
  bool fullScreen = false;
  OverlayPlacement corner = OverlayPlacement::bottomRight;

  bool operator==(const FloatingImageOptions&) const = default;
};

// How the corner boxes are framed: the camera box over a playing video and the floating image over the camera.
// The content comes scaled and moved to the origin, `width` x `height`.
class CornerBoxStyle {
 public:
  virtual ~CornerBoxStyle() = default;
  // The box is (width + 6) x (height + 6), the camera picture inset by 3.
  virtual CornerBox pictureInPictureFrame(const gfx::Image& camera, double width, double height,
                                          const SharedSettings& settings) const = 0;
  // The box is (width + 2b) x (height + 2b), the image inset by the border width b. It depends on nothing but its
  // arguments and the border colour (`overlayBorderColorHex`): the compositor keeps the finished box while those
  // stay the same.
  virtual CornerBox floatingImageFrame(const gfx::Image& image, double width, double height,
                                       const FloatingImageOptions& options, const SharedSettings& settings) const = 0;
};

// The content alone in its box, without border fill, rounding, shadow or decorations.
class PlainCornerBoxStyle final : public CornerBoxStyle {
 public:
  CornerBox pictureInPictureFrame(const gfx::Image& camera, double width, double height,
                                  const SharedSettings& settings) const override;
  CornerBox floatingImageFrame(const gfx::Image& image, double width, double height,
                               const FloatingImageOptions& options, const SharedSettings& settings) const override;
};

}  // namespace vidlark
