#pragma once

#include <cstdint>
#include <optional>

#include "platform/cmio/Client.h"
#include "platform/cmio/Error.h"
#include "platform/cmio/ExtensionStream.h"
#include "platform/cmio/SampleBuffer.h"

namespace vidlark::cmio {

class ExtensionProvider;

// What publishes a provider to its clients and carries the streams' pictures to them. Hosts make their calls into
// the sources on the provider's client queue and wait for the answer, as a client's request would.
class ExtensionHost {
 public:
  virtual ~ExtensionHost();
  ExtensionHost() = default;
  ExtensionHost(const ExtensionHost&) = delete;
  ExtensionHost& operator=(const ExtensionHost&) = delete;

  // Called by ExtensionStream::send on the sender's thread.
  virtual void streamSent(ExtensionStream& stream, const SampleBuffer& sample, StreamDiscontinuity discontinuity,
                          std::uint64_t hostTimeInNanoseconds) = 0;

  // The provider being served, or null before ExtensionProvider::startService (and after the provider went).
  ExtensionProvider* provider() const { return provider_; }

 protected:
  // Runs after ExtensionProvider::startService attached the provider.
  virtual void serviceStarted() {}

  std::optional<Error> connect(const Client& client);
  void disconnect(const Client& client);
  // Asks the stream's source whether the client may stream, then starts the stream.
  std::optional<Error> startStream(ExtensionStream& stream, const Client& client);
  std::optional<Error> stopStream(ExtensionStream& stream);
  // The first device's first stream, or null.
  ExtensionStream* firstStream() const;

 private:
  friend class ExtensionProvider;

  ExtensionProvider* provider_ = nullptr;
};

}  // namespace vidlark::cmio
