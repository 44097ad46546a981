/*
 * Implements the source for the camera's single stream. It reports one format and a fixed frame
 * duration, lets any client start, and passes start and stop on to the device source. That device
 * source is found again on each call by downcasting the device's source.
 */
#include "extension/CameraExtensionStreamSource.h"

#include "extension/CameraExtensionDeviceSource.h"
#include "extension/CameraExtensionIdentity.h"
#include "platform/cmio/FatalError.h"
#include "platform/cmio/Status.h"

namespace vidlark::extension {

CameraExtensionStreamSource::CameraExtensionStreamSource(cmio::Context& context, std::string localizedName,
                                                         const cmio::Uuid& streamID, cmio::StreamFormat streamFormat,
                                                         cmio::ExtensionDevice& device)
    : device_(device), streamFormat_(std::move(streamFormat)), logger_(kLogSubsystem, kLogCategory, context.logSink()) {
  // The stream is built in the body, after device_, streamFormat_ and logger_ are set. It gets
  // *this as its source, so it calls back into this object.
  stream_ = std::make_unique<cmio::ExtensionStream>(std::move(localizedName), streamID, cmio::StreamDirection::source,
                                                    cmio::StreamClockType::hostTime, *this);
}

std::vector<cmio::StreamFormat> CameraExtensionStreamSource::formats() const {
  return {streamFormat_};
}

void CameraExtensionStreamSource::setActiveFormatIndex(int index) {
  // The index is stored even when it is out of range. For example, 2 is kept and logged, while
  // streamProperties still reports 0.
  activeFormatIndex_ = index;
  if (index > 0) {
    logger_.error(messages::kInvalidFormatIndex);
  }
}

cmio::PropertySet CameraExtensionStreamSource::availableProperties() const {
  return {cmio::PropertyKey::streamActiveFormatIndex, cmio::PropertyKey::streamFrameDuration};
}

cmio::Result<cmio::StreamProperties> CameraExtensionStreamSource::streamProperties(
    const cmio::PropertySet& properties) {
  cmio::StreamProperties answer;
  if (properties.contains(cmio::PropertyKey::streamActiveFormatIndex)) {
    answer.activeFormatIndex = 0;  // only the one format exists
  }
  if (properties.contains(cmio::PropertyKey::streamFrameDuration)) {
    answer.frameDuration = kFrameDuration;
  }
  return answer;
}

std::optional<cmio::Error> CameraExtensionStreamSource::setStreamProperties(const cmio::StreamProperties& properties) {
  // Only the format index is applied. A frame duration in the request is not applied, and no error
  // is returned.
  if (properties.activeFormatIndex) {
    setActiveFormatIndex(*properties.activeFormatIndex);
  }
  return std::nullopt;
}

bool CameraExtensionStreamSource::authorizedToStartStream(const cmio::Client& /*client*/) {
  return true;
}

std::optional<cmio::Error> CameraExtensionStreamSource::startStream() {
  // A false result from startStreaming becomes an allocationFailed error carrying the
  // no-buffer-pool message.
  if (!forwardToDeviceSource().startStreaming()) {
    return cmio::Error{cmio::statusCode(cmio::Status::allocationFailed), std::string(messages::kNoBufferPool)};
  }
  return std::nullopt;
}

std::optional<cmio::Error> CameraExtensionStreamSource::stopStream() {
  forwardToDeviceSource().stopStreaming();
  return std::nullopt;
}

CameraExtensionDeviceSource& CameraExtensionStreamSource::forwardToDeviceSource() const {
  cmio::DeviceSource* source = device_.source();
  // dynamic_cast yields null both for a missing source and for a source of another type. Either
  // case reaches fatalError, with the source's description or "none".
  auto* ours = dynamic_cast<CameraExtensionDeviceSource*>(source);
  if (ours == nullptr) {
    cmio::fatalError(messages::unexpectedSourceType(source != nullptr ? source->description() : "none"), &logger_);
  }
  return *ours;
}

}  // namespace vidlark::extension
