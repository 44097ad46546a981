#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "compositor/VideoFrameSource.h"
#include "platform/media/VideoFrame.h"
#include "shared/SharedFrameBuffer.h"

namespace vidlark {

// Where the camera engine sends its frames: the frame compositor, which renders them into the shared buffer.
class CameraFrameSink {
 public:
  virtual ~CameraFrameSink() = default;

  // The writable mapping of frame.raw, handed over once by the capture set-up before frames flow; without it no
  // frame is rendered.
  virtual bool hasFrameBuffer() const = 0;
  virtual void setFrameBuffer(SharedFrameBuffer buffer) = 0;
  // The video player whose picture replaces the camera's while it has one; held weakly.
  virtual void setVideoSource(std::weak_ptr<VideoFrameSource> source) = 0;
  // Called on the render thread after every published frame. Setting an empty handler waits for a call in
  // progress to finish, so the old handler is never called afterwards.
  virtual void setFramePublishedHandler(std::function<void()> handler) = 0;
  // A new camera frame, from the capture thread; returns at once.
  virtual void submit(media::VideoFrame frame) = 0;
  // Frames published since the sink was made.
  virtual std::uint64_t generation() const = 0;
};

}  // namespace vidlark
