/*
 * Lets a host call a provider's sources the way a client request would. Each call first checks
 * that a provider is attached; without one it fails with invalidArgument, or does nothing for
 * disconnect. It then runs the source call with sync on the provider's client queue and returns
 * its answer. sync waits for the block, so `result` is filled in before it is returned.
 */
#include "platform/cmio/ExtensionHost.h"

#include "platform/cmio/ExtensionDevice.h"
#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/Status.h"

namespace vidlark::cmio {

namespace {

Error noProvider() {
  return Error{statusCode(Status::invalidArgument), "no provider is being served"};
}

}  // namespace

ExtensionHost::~ExtensionHost() {
  // host_ is cleared only if it still points at this host, so a provider that is now serving
  // another host keeps it.
  if (provider_ != nullptr) {
    ExtensionHost* self = this;
    provider_->host_.compare_exchange_strong(self, nullptr);
  }
}

std::optional<Error> ExtensionHost::connect(const Client& client) {
  if (provider_ == nullptr) {
    return noProvider();
  }
  std::optional<Error> result;
  // The source runs on its client queue, where DeviceSource calls are expected. The host thread
  // waits until the answer is in `result`.
  provider_->clientQueue().sync([&] { result = provider_->source().connectClient(client); });
  return result;
}

void ExtensionHost::disconnect(const Client& client) {
  // Without a provider, disconnect returns without doing anything, unlike connect.
  if (provider_ != nullptr) {
    provider_->clientQueue().sync([&] { provider_->source().disconnectClient(client); });
  }
}

std::optional<Error> ExtensionHost::startStream(ExtensionStream& stream, const Client& client) {
  if (provider_ == nullptr) {
    return noProvider();
  }
  std::optional<Error> result;
  provider_->clientQueue().sync([&] {
    // An unauthorized client gets invalidArgument, and startStream is never called.
    if (!stream.source().authorizedToStartStream(client)) {
      result = Error{statusCode(Status::invalidArgument), "the client is not authorized to start the stream"};
      return;
    }
    result = stream.source().startStream();
  });
  return result;
}

std::optional<Error> ExtensionHost::stopStream(ExtensionStream& stream) {
  if (provider_ == nullptr) {
    return noProvider();
  }
  std::optional<Error> result;
  provider_->clientQueue().sync([&] { result = stream.source().stopStream(); });
  return result;
}

ExtensionStream* ExtensionHost::firstStream() const {
  // Each level is checked for emptiness before front() is taken, because front() on an empty
  // vector is undefined.
  if (provider_ == nullptr || provider_->devices().empty() || provider_->devices().front()->streams().empty()) {
    return nullptr;
  }
  return provider_->devices().front()->streams().front();
}

}  // namespace vidlark::cmio
