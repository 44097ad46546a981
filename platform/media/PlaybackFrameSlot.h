#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/media/VideoFrame.h"

namespace vidlark::media {

// The newest decoded picture of a playing video. The streaming thread publishes, the render thread reads; a reader
// compares `sequence()` first, so a picture it already holds costs it no lock and no copy.
class PlaybackFrameSlot {
 public:
  // Stores the picture as the newest one and stamps it with the next sequence number (the first picture gets 1).
  void publish(VideoFrame frame);
  // 0 until the first picture arrives.
  std::uint64_t sequence() const { return sequence_.load(std::memory_order_acquire); }
  std::optional<VideoFrame> latest() const;

 private:
  mutable std::mutex mutex_;
  std::optional<VideoFrame> frame_;
  std::atomic<std::uint64_t> sequence_{0};
};

}  // namespace vidlark::media
