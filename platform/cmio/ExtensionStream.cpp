/*
 * Holds a stream's fixed description and passes its samples upward: stream, then its device, then
 * that device's provider, then the provider's host. ExtensionDevice sets device_ as a friend, and
 * a destroyed stream asks its device to drop it.
 */
#include "platform/cmio/ExtensionStream.h"

#include "platform/cmio/ExtensionDevice.h"
#include "platform/cmio/ExtensionHost.h"
#include "platform/cmio/ExtensionProvider.h"

namespace vidlark::cmio {

ExtensionStream::ExtensionStream(std::string localizedName, const Uuid& streamID, StreamDirection direction,
                                 StreamClockType clockType, StreamSource& source)
    : localizedName_(std::move(localizedName)),
      streamID_(streamID),
      direction_(direction),
      clockType_(clockType),
      source_(source) {}

ExtensionStream::~ExtensionStream() {
  if (device_ != nullptr) {
    device_->removeStream(*this);
  }
}

void ExtensionStream::send(const SampleBuffer& sample, StreamDiscontinuity discontinuity,
                           std::uint64_t hostTimeInNanoseconds) {
  // Any link may be null: the stream is not on a device, the device has no provider, or no host
  // serves the provider. A null link drops the sample silently.
  ExtensionProvider* provider = device_ != nullptr ? device_->provider() : nullptr;
  ExtensionHost* host = provider != nullptr ? provider->host() : nullptr;
  if (host != nullptr) {
    host->streamSent(*this, sample, discontinuity, hostTimeInNanoseconds);
  }
}

}  // namespace vidlark::cmio
