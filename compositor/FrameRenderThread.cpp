/*
 * Runs a render callback on its own thread over a one-frame slot. submit replaces a waiting frame
 * and counts it as dropped, and the thread renders outside the lock. waitUntilIdle blocks until
 * the slot is empty and no render runs.
 */
#include "compositor/FrameRenderThread.h"

#include <pthread.h>

namespace vidlark {

FrameRenderThread::FrameRenderThread(Render render) : render_(std::move(render)) {
  thread_ = std::thread([this] { run(); });
}

FrameRenderThread::~FrameRenderThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // The waiting frame is released here and never rendered, because the thread returns as soon as
    // it sees stopping.
    slot_.reset();
  }
  wake_.notify_all();
  idle_.notify_all();
  thread_.join();
}

void FrameRenderThread::submit(media::VideoFrame frame) {
  std::optional<media::VideoFrame> replaced;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    if (slot_) {
      ++dropped_;
      replaced = std::move(slot_);  // released outside the lock
    }
    slot_ = std::move(frame);
  }
  wake_.notify_one();
}

void FrameRenderThread::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stopping_ || (!slot_ && !rendering_); });
}

void FrameRenderThread::run() {
  ::pthread_setname_np(::pthread_self(), "vidlark.render");
  for (;;) {
    media::VideoFrame frame;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || slot_.has_value(); });
      if (stopping_) {
        return;
      }
      frame = std::move(*slot_);
      slot_.reset();
      // This is set before the lock is released, so waitUntilIdle never sees an empty slot while
      // this frame is still to be rendered.
      rendering_ = true;
    }
    render_(frame);
    frame = {};  // give the camera its buffer back before waiting
    ++rendered_;
    {
      std::lock_guard lock(mutex_);
      rendering_ = false;
    }
    idle_.notify_all();
  }
}

}  // namespace vidlark
