#pragma once

#include <optional>

#include "effects/KeptFrames.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// Dream Sequence's echo: the fringed picture of the last Dream Sequence frame, as rendered pixels. Replaced by
// every Dream Sequence frame and never cleared, so that selecting the effect again starts with the echo of the
// last picture from the time before.
struct DreamEchoFrame : KeptFrames {
  std::optional<gfx::Image> picture;
};

}  // namespace vidlark::effects
