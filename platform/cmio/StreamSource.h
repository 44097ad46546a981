/*
 * Declares the calls a stream's implementation answers: its list of formats and which one is
 * active, property reads and writes, and starting and stopping. Errors come back as an optional
 * Error or a Result. Every call arrives on the provider's client queue.
 */
#pragma once

#include <optional>
#include <vector>

#include "platform/cmio/Client.h"
#include "platform/cmio/Error.h"
#include "platform/cmio/Properties.h"
#include "platform/cmio/StreamFormat.h"

namespace vidlark::cmio {

// What the extension implements for a stream. Every call arrives on the provider's client queue.
class StreamSource {
 public:
  virtual ~StreamSource() = default;

  virtual std::vector<StreamFormat> formats() const = 0;
  virtual int activeFormatIndex() const = 0;
  virtual void setActiveFormatIndex(int index) = 0;

  virtual PropertySet availableProperties() const = 0;
  virtual Result<StreamProperties> streamProperties(const PropertySet& properties) = 0;
  virtual std::optional<Error> setStreamProperties(const StreamProperties& properties) = 0;

  virtual bool authorizedToStartStream(const Client& client) = 0;
  virtual std::optional<Error> startStream() = 0;
  virtual std::optional<Error> stopStream() = 0;
};

}  // namespace vidlark::cmio
