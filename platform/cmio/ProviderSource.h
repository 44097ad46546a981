#pragma once

#include <optional>

#include "platform/cmio/Client.h"
#include "platform/cmio/Error.h"
#include "platform/cmio/Properties.h"

namespace vidlark::cmio {

// What the extension implements for its provider. Every call arrives on the provider's client queue.
class ProviderSource {
 public:
  virtual ~ProviderSource() = default;

  virtual std::optional<Error> connectClient(const Client& client) = 0;
  virtual void disconnectClient(const Client& client) = 0;
  virtual PropertySet availableProperties() const = 0;
  // Answers only the properties asked for.
  virtual Result<ProviderProperties> providerProperties(const PropertySet& properties) = 0;
  virtual std::optional<Error> setProviderProperties(const ProviderProperties& properties) = 0;
};

}  // namespace vidlark::cmio
