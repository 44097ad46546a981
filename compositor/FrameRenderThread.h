#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/media/VideoFrame.h"

namespace vidlark {

// The compositor's render thread: renders camera frames one at a time, in order, and only ever the newest. It has
// a single latest-frame slot; a frame that arrives while another waits there replaces it, so a slow frame makes
// the thread skip pictures instead of falling behind (the picture is at most one frame old when rendering starts).
class FrameRenderThread {
 public:
  using Render = std::function<void(const media::VideoFrame& frame)>;

  explicit FrameRenderThread(Render render);
  // Joins the thread; a frame still waiting in the slot is dropped, one being rendered is finished.
  ~FrameRenderThread();
  FrameRenderThread(const FrameRenderThread&) = delete;
  FrameRenderThread& operator=(const FrameRenderThread&) = delete;

  // From any thread; returns at once.
  void submit(media::VideoFrame frame);
  // Blocks until the slot is empty and no frame is being rendered.
  void waitUntilIdle();

  std::uint64_t framesRendered() const { return rendered_.load(); }
  // Frames that were replaced in the slot before they could be rendered.
  std::uint64_t framesDropped() const { return dropped_.load(); }

 private:
  void run();

  Render render_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<media::VideoFrame> slot_;
  bool rendering_ = false;
  bool stopping_ = false;
  std::atomic<std::uint64_t> rendered_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::thread thread_;
};

}  // namespace vidlark
