#pragma once

#include <array>
#include <optional>
#include <vector>

#include "effects/DreamEchoFrame.h"
#include "effects/EffectDescriptor.h"
#include "effects/KeptPicture.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// One drifting light orb: a Lissajous path about the centre, a radius as a fraction of the width, a colour.
struct DreamOrb {
  double speedX;
  double speedY;
  double phase;
  double radius;
  gfx::Color color;
};
const std::array<DreamOrb, 10>& dreamOrbs();

// Where orb `orb` is at time t in a picture of extent `extent`, and its outer radius.
gfx::Point dreamOrbCentre(const DreamOrb& orb, const gfx::Rect& extent, double time);

// One twinkling glint of the glint layer, in bitmap coordinates (origin bottom-left).
struct DreamGlint {
  int index;
  double x;
  double y;
  double diameter;
  double alpha;
};
// The glints visible at time t in a layer of w x h pixels (a glint shows while its twinkle is above 0.35).
std::vector<DreamGlint> dreamGlints(int width, int height, double time);

// The glints on transparency, origin (0, 0), w x h = the width and height rounded (at least 1); the empty image
// when no bitmap can be made.
gfx::Image makeGlints(double width, double height, double time);

// The picture warped by the dream ripple and cropped to its own extent; the input when the kernel is unavailable
// or gives nothing.
gfx::Image applyDreamRipple(const gfx::Image& picture, double time, double amplitude);

// The nine zoomed copies of `picture` about (cx, cy) laid over it, smallest first, each at alpha 0.24.
gfx::Image dreamZoomCopies(const gfx::Image& picture, double cx, double cy, double amp);

// Dream Sequence. Each call keeps this frame's fringed picture in `echo` (rendered with `keeper`) and lays the one
// kept before at 16 % over it.
gfx::Image applyDreamSequence(const gfx::Image& picture, double time, DreamEchoFrame& echo,
                              KeptPictureRenderer& keeper);

extern const EffectDescriptor kDreamSequenceDescriptor;

}  // namespace vidlark::effects
