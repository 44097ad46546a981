#include "platform/media/PlaybackFrameSlot.h"

#include <utility>

namespace vidlark::media {

void PlaybackFrameSlot::publish(VideoFrame frame) {
  std::optional<VideoFrame> previous;
  {
    std::lock_guard lock(mutex_);
    frame.sequence = sequence_.load(std::memory_order_relaxed) + 1;
    previous = std::exchange(frame_, std::move(frame));
    sequence_.store(frame_->sequence, std::memory_order_release);
  }
  // The replaced picture hands its buffer back outside the lock.
}

std::optional<VideoFrame> PlaybackFrameSlot::latest() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

}  // namespace vidlark::media
