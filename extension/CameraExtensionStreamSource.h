#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cmio/Context.h"
#include "platform/cmio/ExtensionDevice.h"
#include "platform/cmio/ExtensionStream.h"
#include "platform/cmio/StreamSource.h"
#include "platform/log/Logger.h"

namespace vidlark::extension {

class CameraExtensionDeviceSource;

// Answers for the camera's one stream; starts and stops go to the device source, which runs the frame pump.
class CameraExtensionStreamSource final : public cmio::StreamSource {
 public:
  CameraExtensionStreamSource(cmio::Context& context, std::string localizedName, const cmio::Uuid& streamID,
                              cmio::StreamFormat streamFormat, cmio::ExtensionDevice& device);

  cmio::ExtensionStream& stream() const { return *stream_; }
  cmio::ExtensionDevice& device() const { return device_; }

  std::vector<cmio::StreamFormat> formats() const override;
  // The stored value; a value above 0 is logged, and clients are still told 0.
  int activeFormatIndex() const override { return activeFormatIndex_; }
  void setActiveFormatIndex(int index) override;

  cmio::PropertySet availableProperties() const override;
  cmio::Result<cmio::StreamProperties> streamProperties(const cmio::PropertySet& properties) override;
  std::optional<cmio::Error> setStreamProperties(const cmio::StreamProperties& properties) override;

  bool authorizedToStartStream(const cmio::Client& client) override;
  // Fails only when the device has no pixel buffer pool, so nothing could ever be sent.
  std::optional<cmio::Error> startStream() override;
  std::optional<cmio::Error> stopStream() override;

 private:
  // The device's source as ours; anything else ends the extension.
  CameraExtensionDeviceSource& forwardToDeviceSource() const;

  std::unique_ptr<cmio::ExtensionStream> stream_;
  cmio::ExtensionDevice& device_;
  cmio::StreamFormat streamFormat_;
  int activeFormatIndex_ = 0;
  log::Logger logger_;
};

}  // namespace vidlark::extension
