#pragma once

#include <cstdint>
#include <string>

#include "platform/cmio/SampleBuffer.h"
#include "platform/cmio/StreamSource.h"
#include "platform/cmio/Uuid.h"

namespace vidlark::cmio {

class ExtensionDevice;

enum class StreamDirection { source, sink };
enum class StreamClockType { hostTime, custom };
enum class StreamDiscontinuity : std::uint32_t { none = 0, time = 1, sampleDropped = 2 };

// One stream of a device, as clients see it. Its source answers for it; send() hands a picture to the host.
class ExtensionStream {
 public:
  ExtensionStream(std::string localizedName, const Uuid& streamID, StreamDirection direction, StreamClockType clockType,
                  StreamSource& source);
  ~ExtensionStream();
  ExtensionStream(const ExtensionStream&) = delete;
  ExtensionStream& operator=(const ExtensionStream&) = delete;

  const std::string& localizedName() const { return localizedName_; }
  const Uuid& streamID() const { return streamID_; }
  StreamDirection direction() const { return direction_; }
  StreamClockType clockType() const { return clockType_; }
  StreamSource& source() const { return source_; }
  // The device the stream was added to, or null.
  ExtensionDevice* device() const { return device_; }

  // Delivers the sample to the clients through the host serving the provider; dropped while none serves it.
  void send(const SampleBuffer& sample, StreamDiscontinuity discontinuity, std::uint64_t hostTimeInNanoseconds);

 private:
  friend class ExtensionDevice;

  std::string localizedName_;
  Uuid streamID_;
  StreamDirection direction_;
  StreamClockType clockType_;
  StreamSource& source_;
  ExtensionDevice* device_ = nullptr;
};

}  // namespace vidlark::cmio
