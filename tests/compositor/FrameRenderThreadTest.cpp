/*
 * Tests how FrameRenderThread passes frames to its render callback on another thread. The first
 * test keeps the callback busy with frame 1 while frames 2 to 6 arrive. Only the newest, 6, is
 * rendered afterwards, and the four it displaced are counted as dropped. The second test waits for
 * idle after each submit, so all 20 frames render in order with none dropped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "compositor/FrameRenderThread.h"

namespace vidlark {
namespace {

// A 1x1 frame whose pixel is never read; only its sequence number tells frames apart.
media::VideoFrame frameNumber(std::uint64_t sequence) {
  static const std::uint8_t pixel[4] = {0, 0, 0, 255};
  media::VideoFrame frame;
  frame.width = 1;
  frame.height = 1;
  frame.stride = 4;
  frame.data = pixel;
  frame.sequence = sequence;
  return frame;
}

TEST(FrameRenderThreadTest, ASlowFrameMakesItSkipToTheNewestInsteadOfQueueing) {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool release = false;
  std::vector<std::uint64_t> rendered;
  FrameRenderThread thread([&](const media::VideoFrame& frame) {
    std::unique_lock lock(mutex);
    rendered.push_back(frame.sequence);
    started = true;
    changed.notify_all();
    // Only frame 1 blocks until released; every later frame returns at once because its sequence
    // is not 1.
    changed.wait(lock, [&] { return release || frame.sequence != 1; });
  });

  thread.submit(frameNumber(1));
  {
    std::unique_lock lock(mutex);
    // This waits until frame 1 is inside the callback, so frames 2 to 6 all arrive while the
    // thread is busy.
    changed.wait(lock, [&] { return started; });
  }
  // Frame 1 is still rendering; these all compete for the one slot.
  for (std::uint64_t sequence = 2; sequence <= 6; ++sequence) {
    thread.submit(frameNumber(sequence));
  }
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  thread.waitUntilIdle();

  EXPECT_THAT(rendered, ::testing::ElementsAre(1u, 6u));
  EXPECT_EQ(thread.framesRendered(), 2u);
  // Frames 2, 3, 4 and 5 are each replaced by the next submit before they can render, which makes
  // 4 drops.
  EXPECT_EQ(thread.framesDropped(), 4u);
}

TEST(FrameRenderThreadTest, RendersEveryFrameInOrderWhenItKeepsUp) {
  std::vector<std::uint64_t> rendered;
  FrameRenderThread thread([&](const media::VideoFrame& frame) { rendered.push_back(frame.sequence); });
  for (std::uint64_t sequence = 1; sequence <= 20; ++sequence) {
    thread.submit(frameNumber(sequence));
    thread.waitUntilIdle();
  }
  ASSERT_EQ(rendered.size(), 20u);
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    EXPECT_EQ(rendered[i], i + 1);
  }
  EXPECT_EQ(thread.framesDropped(), 0u);
}

}  // namespace
}  // namespace vidlark
