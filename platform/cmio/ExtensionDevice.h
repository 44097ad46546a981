#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cmio/Context.h"
#include "platform/cmio/DeviceSource.h"
#include "platform/cmio/Error.h"
#include "platform/cmio/Uuid.h"

namespace vidlark::cmio {

class ExtensionProvider;
class ExtensionStream;

// One camera device, as clients see it. The device does not own its source or its streams; they must outlive it
// or leave it first.
class ExtensionDevice {
 public:
  ExtensionDevice(Context& context, std::string localizedName, const Uuid& deviceID,
                  std::optional<std::string> legacyDeviceID, DeviceSource* source);
  ~ExtensionDevice();
  ExtensionDevice(const ExtensionDevice&) = delete;
  ExtensionDevice& operator=(const ExtensionDevice&) = delete;

  const std::string& localizedName() const { return localizedName_; }
  const Uuid& deviceID() const { return deviceID_; }
  const std::optional<std::string>& legacyDeviceID() const { return legacyDeviceID_; }
  // Null when the device was made without one.
  DeviceSource* source() const { return source_; }
  Context& context() const { return context_; }
  ExtensionProvider* provider() const { return provider_; }

  // Fails when the stream already belongs to a device or its identifier is already published.
  std::optional<Error> addStream(ExtensionStream& stream);
  void removeStream(ExtensionStream& stream);
  const std::vector<ExtensionStream*>& streams() const { return streams_; }

 private:
  friend class ExtensionProvider;

  Context& context_;
  std::string localizedName_;
  Uuid deviceID_;
  std::optional<std::string> legacyDeviceID_;
  DeviceSource* source_;
  ExtensionProvider* provider_ = nullptr;
  std::vector<ExtensionStream*> streams_;
};

}  // namespace vidlark::cmio
