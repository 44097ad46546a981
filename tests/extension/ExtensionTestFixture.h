#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "extension/CameraExtensionProviderSource.h"
#include "platform/cmio/ExtensionProvider.h"
#include "shared/FrameBridge.h"
#include "shared/SharedContainer.h"
#include "testing/cmio/TestHost.h"

namespace vidlark::extension::test {

// The extension served by the in-process test host, with the app-group container of the test's own
// XDG_RUNTIME_DIR. Ticks are driven by the manual clock and waited for on the timer queue.
class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case starts before the application ever wrote a frame.
    std::filesystem::remove(container() / FrameBridge::frameFileName);
    std::filesystem::remove(container() / FrameBridge::stateFileName);
    source_ = std::make_unique<CameraExtensionProviderSource>(host_.context(), nullptr);
    cmio::ExtensionProvider::startService(source_->provider(), host_);
  }

  CameraExtensionDeviceSource& device() const { return source_->deviceSource(); }
  CameraExtensionStreamSource& stream() const { return device().streamSource(); }

  // Lets the timer reach its next deadline and waits until the ticks ran.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      host_.clock().advance(CameraExtensionDeviceSource::kTickInterval);
    }
    settle();
  }
  void settle() {
    device().timerQueue().sync([] {});
  }

  // One client's stream started, its first tick run.
  void startOneStream() {
    host_.startStream(host_.connectClient(std::nullopt));
    settle();
  }

  std::filesystem::path container() const { return *SharedContainer::containerURL(); }

  // The application's side: a whole frame copied in and its state record written, under the writer's lock.
  void publishFrame(const std::vector<std::uint8_t>& pixels, double timestamp) {
    if (!writer_) {
      writer_ = FrameBridge::openSharedBuffer(container(), true);
      ASSERT_TRUE(writer_.has_value());
    }
    ASSERT_TRUE(writer_->writeFrame(pixels.data(), ++generation_, timestamp));
  }

  // The pattern frame of `seed` published now and sent by one tick; returned to compare with what was sent.
  std::vector<std::uint8_t> publishPatternAndTick(std::uint8_t seed) {
    auto pixels = patternFrame(seed);
    publishFrame(pixels, host_.wallClockSeconds());
    tick();
    return pixels;
  }

  // A frame whose every byte depends on its position, so that any shift or truncation shows.
  static std::vector<std::uint8_t> patternFrame(std::uint8_t seed) {
    std::vector<std::uint8_t> pixels(FrameBridge::bufferLength);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>((i * 31 + i / 5120 * 7 + seed) & 0xff);
    }
    return pixels;
  }

  static std::vector<std::uint8_t> pixelsOf(const cmio::SampleBuffer& sample) {
    cmio::PixelBuffer& buffer = *sample.imageBuffer();
    cmio::PixelBufferLock lock(buffer, cmio::PixelBuffer::LockFlags::readOnly);
    std::vector<std::uint8_t> pixels;
    pixels.reserve(FrameBridge::bufferLength);
    for (int row = 0; row < buffer.height(); ++row) {
      const std::uint8_t* start = lock.baseAddress() + static_cast<std::size_t>(row) * buffer.bytesPerRow();
      pixels.insert(pixels.end(), start, start + static_cast<std::size_t>(buffer.width()) * 4);
    }
    return pixels;
  }

  static bool isDarkGreyFill(const cmio::SampleBuffer& sample) {
    const auto pixels = pixelsOf(sample);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      if (pixels[i] != 36 || pixels[i + 1] != 31 || pixels[i + 2] != 31 || pixels[i + 3] != 255) {
        return false;
      }
    }
    return !pixels.empty();
  }

  cmio::TestHost::RecordedFrame lastFrame() const {
    auto frames = host_.frames();
    if (frames.empty() || !frames.back().sample) {
      ADD_FAILURE() << "no frame was sent";
      return {cmio::SampleBuffer::createReadyWithImageBuffer(device().bufferPool()->createPixelBuffer().buffer,
                                                             *device().videoDescription(), {})
                  .value(),
              {},
              0};
    }
    return frames.back();
  }

  cmio::TestHost host_;
  std::unique_ptr<CameraExtensionProviderSource> source_;
  std::optional<SharedFrameBuffer> writer_;
  std::uint64_t generation_ = 0;
};

}  // namespace vidlark::extension::test
