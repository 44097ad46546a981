#pragma once

#include <optional>
#include <string>

#include "platform/cmio/Error.h"
#include "platform/cmio/Properties.h"

namespace vidlark::cmio {

// What the extension implements for a device. Every call arrives on the provider's client queue.
class DeviceSource {
 public:
  virtual ~DeviceSource() = default;

  virtual PropertySet availableProperties() const = 0;
  virtual Result<DeviceProperties> deviceProperties(const PropertySet& properties) = 0;
  virtual std::optional<Error> setDeviceProperties(const DeviceProperties& properties) = 0;

  // How the source names itself in messages.
  virtual std::string description() const = 0;
};

}  // namespace vidlark::cmio
