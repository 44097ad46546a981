#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cmio/Context.h"
#include "platform/cmio/Error.h"
#include "platform/cmio/ProviderSource.h"
#include "platform/dispatch/SerialQueue.h"

namespace vidlark::cmio {

class ExtensionDevice;
class ExtensionHost;

// The extension's root object: its devices, and the client queue every source callback runs on.
class ExtensionProvider {
 public:
  // With no client queue the provider makes one of its own.
  ExtensionProvider(ProviderSource& source, Context& context, dispatch::SerialQueue* clientQueue = nullptr);
  ~ExtensionProvider();
  ExtensionProvider(const ExtensionProvider&) = delete;
  ExtensionProvider& operator=(const ExtensionProvider&) = delete;

  // Hands the provider to the host that publishes it to clients.
  static void startService(ExtensionProvider& provider, ExtensionHost& host);

  // Fails when the device already belongs to a provider or its identifier is already published.
  std::optional<Error> addDevice(ExtensionDevice& device);
  void removeDevice(ExtensionDevice& device);
  const std::vector<ExtensionDevice*>& devices() const { return devices_; }

  ProviderSource& source() const { return source_; }
  Context& context() const { return context_; }
  dispatch::SerialQueue& clientQueue() const { return *clientQueue_; }
  ExtensionHost* host() const { return host_.load(); }

 private:
  friend class ExtensionHost;

  ProviderSource& source_;
  Context& context_;
  std::unique_ptr<dispatch::SerialQueue> ownQueue_;
  dispatch::SerialQueue* clientQueue_;
  std::vector<ExtensionDevice*> devices_;
  std::atomic<ExtensionHost*> host_{nullptr};
};

}  // namespace vidlark::cmio
