#include "extension/CameraExtensionDeviceSource.h"

#include "extension/CameraExtensionIdentity.h"
#include "extension/FrameFill.h"
#include "platform/cmio/FatalError.h"
#include "platform/cmio/SampleBuffer.h"
#include "platform/cmio/Status.h"
#include "shared/FrameBridge.h"

namespace vidlark::extension {

namespace {

// The presentation time in whole nanoseconds, as the stream's send expects it.
std::uint64_t hostTimeInNanoseconds(const cmio::MediaTime& time) {
  if (!time.isValid() || time.value < 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(static_cast<__int128>(time.value) * 1'000'000'000 / time.timescale);
}

}  // namespace

CameraExtensionDeviceSource::CameraExtensionDeviceSource(cmio::Context& context, std::string localizedName)
    : context_(context), logger_(kLogSubsystem, kLogCategory, context.logSink()), frameHelper_(context.frameHelper()) {
  device_ = std::make_unique<cmio::ExtensionDevice>(context, std::move(localizedName), deviceIdentifier(), std::nullopt,
                                                    this);

  auto description = cmio::VideoFormatDescription::create(cmio::kPixelFormat32BGRA, kFrameWidth, kFrameHeight);
  if (!description) {
    // Nothing could be published without it.
    cmio::fatalError(std::string(messages::kNoFormatDescription) + description.error().localizedDescription, &logger_);
  }
  videoDescription_ = description.value();

  cmio::PixelBufferAttributes attributes;
  attributes.width = kFrameWidth;
  attributes.height = kFrameHeight;
  attributes.pixelFormatType = videoDescription_->mediaSubType();
  if (auto pool = context.createPixelBufferPool(attributes)) {
    bufferPool_ = pool.value();
  }  // without a pool streaming never starts

  cmio::StreamFormat streamFormat{*videoDescription_, kFrameDuration, kFrameDuration, {}};
  bufferAuxAttributes_.allocationThreshold = kBufferAllocationThreshold;

  streamSource_ = std::make_unique<CameraExtensionStreamSource>(context, std::string(kStreamLocalizedName),
                                                                streamIdentifier(), std::move(streamFormat), *device_);
  if (auto error = device_->addStream(streamSource_->stream())) {
    cmio::fatalError(messages::failedToAddStream(error->localizedDescription), &logger_);
  }
}

CameraExtensionDeviceSource::~CameraExtensionDeviceSource() {
  cancelTimer();
  timerQueue_.sync([] {});
}

cmio::PropertySet CameraExtensionDeviceSource::availableProperties() const {
  return {cmio::PropertyKey::deviceTransportType, cmio::PropertyKey::deviceModel};
}

cmio::Result<cmio::DeviceProperties> CameraExtensionDeviceSource::deviceProperties(
    const cmio::PropertySet& properties) {
  cmio::DeviceProperties answer;
  if (properties.contains(cmio::PropertyKey::deviceTransportType)) {
    answer.transportType = kDeviceTransportType;
  }
  if (properties.contains(cmio::PropertyKey::deviceModel)) {
    answer.model = std::string(kDeviceModel);
  }
  return answer;
}

std::optional<cmio::Error> CameraExtensionDeviceSource::setDeviceProperties(
    const cmio::DeviceProperties& /*properties*/) {
  return std::nullopt;  // nothing here can be set; accepted and ignored
}

std::string CameraExtensionDeviceSource::description() const {
  return "CameraExtensionDeviceSource \"" + device_->localizedName() + "\"";
}

bool CameraExtensionDeviceSource::startStreaming() {
  if (!bufferPool_) {
    return false;
  }
  ++streamingCounter_;
  if (timer_) {
    return true;  // the pump already runs
  }
  // The timer dies before the device source (and on its queue), so a tick never outlives what it touches.
  timer_ = context_.makeStrictTimer(timerQueue_, kTickInterval, [this] { generateFrame(); });
  timer_->start();
  return true;
}

void CameraExtensionDeviceSource::stopStreaming() {
  if (streamingCounter_ >= 2) {
    --streamingCounter_;
    return;
  }
  streamingCounter_ = 0;
  cancelTimer();
}

void CameraExtensionDeviceSource::cancelTimer() {
  if (!timer_) {
    return;
  }
  timer_->stop();
  // A tick may still be running its handler: the timer object goes only after it, on the tick's own queue.
  std::shared_ptr<dispatch::StrictTimer> stopped(std::move(timer_));
  timerQueue_.async([stopped]() mutable { stopped.reset(); });
}

void CameraExtensionDeviceSource::generateFrame() {
  auto created = bufferPool_->createPixelBuffer(bufferAuxAttributes_);
  if ((created.status != cmio::Status::success || !created.buffer) && lastSent_) {
    // The picture kept for a busy tick gives its buffer up to the clients: all five are theirs.
    lastSent_.reset();
    created = bufferPool_->createPixelBuffer(bufferAuxAttributes_);
  }
  if (created.status != cmio::Status::success || !created.buffer) {
    logger_.error(messages::outOfPixelBuffers(cmio::statusCode(created.status)));
    return;
  }
  std::shared_ptr<cmio::PixelBuffer> picture = created.buffer;
  {
    cmio::PixelBuffer& buffer = *created.buffer;
    cmio::PixelBufferLock lock(buffer, cmio::PixelBuffer::LockFlags::readWrite);
    std::uint8_t* base = lock.baseAddress();
    if (base == nullptr) {
      // Nothing can be drawn into it; sent, it would show whatever the memory held.
      logger_.error(std::string(messages::kPixelBufferWithoutMemory));
      return;
    }
    // A frame.raw deleted and made again, or replaced, is another file: the old one would never change again.
    if (frameBuffer_ && !frameBuffer_->isStillAtItsPath()) {
      frameBuffer_.reset();
    }
    if (!frameBuffer_) {
      frameBuffer_ = FrameBridge::openSharedBuffer(false);  // tried again on every tick until it works
    }
    const double now = context_.wallClockSeconds();
    auto outcome = SharedFrameBuffer::CopyResult::stale;
    if (frameBuffer_) {
      outcome = frameBuffer_->copyFrameIfFresh(now, base, buffer.bytesPerRow(), frameHelper_.get());
    }
    // The previous picture may stand in for the application's next one only while it is fresh itself.
    const bool previousIsFresh = sentFrameTimestamp_ && FrameBridge::isFresh(FrameState{0, *sentFrameTimestamp_}, now);
    if (outcome == SharedFrameBuffer::CopyResult::busy && previousIsFresh && lastSent_) {
      // The application is mid-frame for longer than the copy waits: the previous picture goes out once more.
      picture = lastSent_;
    } else if (outcome == SharedFrameBuffer::CopyResult::busy && previousIsFresh) {
      // That picture's buffer went to the clients, who still show it: nothing this tick rather than a grey flash.
      return;
    } else if (outcome != SharedFrameBuffer::CopyResult::copied) {
      fillWithDarkGrey(base, buffer.width(), buffer.height(), buffer.bytesPerRow());
      sentFrameTimestamp_.reset();
    } else {
      sentFrameTimestamp_ = frameBuffer_->copiedFrameTimestamp();
    }
  }

  cmio::SampleTiming timing;
  timing.presentationTimeStamp = context_.hostTime();
  auto sample = cmio::SampleBuffer::createReadyWithImageBuffer(picture, *videoDescription_, timing);
  if (!sample) {
    logger_.error(messages::failedToCreateSampleBuffer(sample.error().code));
    return;
  }
  lastSent_ = picture;
  streamSource_->stream().send(sample.value(), cmio::StreamDiscontinuity::none,
                               hostTimeInNanoseconds(timing.presentationTimeStamp));
}

}  // namespace vidlark::extension
