#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/cmio/FourCharCode.h"
#include "platform/cmio/MediaTime.h"

namespace vidlark::cmio {

// The properties a client can read or set on the provider, a device or a stream.
enum class PropertyKey {
  providerManufacturer,
  deviceTransportType,
  deviceModel,
  streamActiveFormatIndex,
  streamFrameDuration,
};

using PropertySet = std::set<PropertyKey>;

// Property values: a field that is not set was not asked for (in answers) or not given (in set requests).
struct ProviderProperties {
  std::optional<std::string> manufacturer;

  bool empty() const { return !manufacturer; }
};

struct DeviceProperties {
  std::optional<FourCharCode> transportType;
  std::optional<std::string> model;

  bool empty() const { return !transportType && !model; }
};

struct StreamProperties {
  std::optional<int> activeFormatIndex;
  std::optional<MediaTime> frameDuration;

  bool empty() const { return !activeFormatIndex && !frameDuration; }
};

}  // namespace vidlark::cmio
