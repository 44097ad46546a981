#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "extension/CameraExtensionStreamSource.h"
#include "platform/cmio/Context.h"
#include "platform/cmio/DeviceSource.h"
#include "platform/cmio/ExtensionDevice.h"
#include "platform/cmio/PixelBufferPool.h"
#include "platform/cmio/VideoFormatDescription.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/dispatch/StrictTimer.h"
#include "platform/log/Logger.h"
#include "shared/SharedFrameBuffer.h"

namespace vidlark::extension {

// The camera device "Vidlark" and its frame pump: while at least one client streams, a strict 1/30 s timer on
// "outputTimerQueue" sends the latest fresh frame of the shared frame buffer, or the dark grey fill.
class CameraExtensionDeviceSource final : public cmio::DeviceSource {
 public:
  static constexpr std::chrono::nanoseconds kTickInterval{1'000'000'000 / 30};

  CameraExtensionDeviceSource(cmio::Context& context, std::string localizedName);
  ~CameraExtensionDeviceSource() override;
  CameraExtensionDeviceSource(const CameraExtensionDeviceSource&) = delete;
  CameraExtensionDeviceSource& operator=(const CameraExtensionDeviceSource&) = delete;

  cmio::ExtensionDevice& device() const { return *device_; }
  CameraExtensionStreamSource& streamSource() const { return *streamSource_; }
  std::uint32_t streamingCounter() const { return streamingCounter_; }
  bool isPumping() const { return timer_ != nullptr; }
  const std::optional<cmio::VideoFormatDescription>& videoDescription() const { return videoDescription_; }
  const std::shared_ptr<cmio::PixelBufferPool>& bufferPool() const { return bufferPool_; }
  const cmio::PixelBufferPoolAuxAttributes& bufferAuxAttributes() const { return bufferAuxAttributes_; }
  bool hasFrameBufferMapping() const { return frameBuffer_.has_value(); }
  dispatch::SerialQueue& timerQueue() { return timerQueue_; }

  cmio::PropertySet availableProperties() const override;
  cmio::Result<cmio::DeviceProperties> deviceProperties(const cmio::PropertySet& properties) override;
  std::optional<cmio::Error> setDeviceProperties(const cmio::DeviceProperties& properties) override;
  std::string description() const override;

  // Counts a client and starts the timer if none runs. Without a pool nothing is counted and false comes back.
  bool startStreaming();
  // Uncounts a client; the last one to leave cancels the timer.
  void stopStreaming();
  // One tick: takes a pool buffer, fills it from the shared frame buffer or with the fill colour, and sends it;
  // while the application holds the shared buffer, the buffer sent last goes out again instead, but only while the
  // frame it shows is younger than 0.75 s (then the fill goes out, busy or not). A pool buffer without memory is
  // not sent.
  void generateFrame();

 private:
  // Stops the timer at once and lets it go on its own queue, after any tick still running.
  void cancelTimer();

  cmio::Context& context_;
  log::Logger logger_;
  std::unique_ptr<cmio::ExtensionDevice> device_;
  std::unique_ptr<CameraExtensionStreamSource> streamSource_;
  std::uint32_t streamingCounter_ = 0;
  std::optional<cmio::VideoFormatDescription> videoDescription_;
  std::shared_ptr<cmio::PixelBufferPool> bufferPool_;
  cmio::PixelBufferPoolAuxAttributes bufferAuxAttributes_;
  std::unique_ptr<dispatch::StrictTimer> timer_;
  // Copies the lower half of each frame's rows (the loopback host converts them on it after): nothing when the
  // system gives no thread, and the tick's thread copies all.
  std::shared_ptr<dispatch::HelperThread> frameHelper_;
  // Declared after everything a tick touches, so that it is drained and joined first.
  dispatch::SerialQueue timerQueue_{"outputTimerQueue"};
  // Touched only by ticks, on timerQueue_.
  std::optional<SharedFrameBuffer> frameBuffer_;
  // The buffer last sent, kept to go out again while the application holds frame.raw (one copy a tick, no copy of
  // our own); given up whenever the pool has no other buffer left for a tick. sentFrameTimestamp_: the state
  // record's timestamp of the frame that went out last; nothing when the fill did.
  std::shared_ptr<cmio::PixelBuffer> lastSent_;
  std::optional<double> sentFrameTimestamp_;
};

}  // namespace vidlark::extension
