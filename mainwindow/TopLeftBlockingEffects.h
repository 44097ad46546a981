#pragma once

#include <algorithm>
#include <array>

#include "effects/VideoEffect.h"

namespace vidlark::mainwindow {

// The effects whose readouts occupy the picture's top-left corner: the floating image moves out of that corner
// when one is chosen, and the top-left corner is not offered while one is selected.
inline constexpr std::array<VideoEffect, 3> topLeftBlockingEffects = {VideoEffect::securityCam, VideoEffect::vhs,
                                                                      VideoEffect::cableAccess};

inline bool blocksTopLeftCorner(VideoEffect effect) {
  return std::find(topLeftBlockingEffects.begin(), topLeftBlockingEffects.end(), effect) !=
         topLeftBlockingEffects.end();
}

}  // namespace vidlark::mainwindow
