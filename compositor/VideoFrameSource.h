#pragma once

#include <optional>

#include "platform/media/VideoFrame.h"

namespace vidlark {

// What the compositor needs of the video player: the picture for this moment, or nothing. Called once per frame on
// the render thread, so implementations must be safe to call from there.
class VideoFrameSource {
 public:
  virtual ~VideoFrameSource() = default;
  virtual std::optional<media::VideoFrame> currentFrame() = 0;
};

}  // namespace vidlark
