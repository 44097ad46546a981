/*
 * Declares the extension's provider source, which the cmio provider calls for client connections
 * and provider properties. It owns the ExtensionProvider and the device source through unique
 * pointers, and main creates one and hands provider() to the service.
 */
#pragma once

#include <memory>
#include <optional>

#include "extension/CameraExtensionDeviceSource.h"
#include "platform/cmio/Context.h"
#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/ProviderSource.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/log/Logger.h"

namespace vidlark::extension {

// The extension's root: the provider with its one device "Vidlark". Clients are only logged.
class CameraExtensionProviderSource final : public cmio::ProviderSource {
 public:
  // With no client queue the provider uses one of its own.
  CameraExtensionProviderSource(cmio::Context& context, dispatch::SerialQueue* clientQueue);
  ~CameraExtensionProviderSource() override;
  CameraExtensionProviderSource(const CameraExtensionProviderSource&) = delete;
  CameraExtensionProviderSource& operator=(const CameraExtensionProviderSource&) = delete;

  // Both accessors dereference their pointer unconditionally, so they rely on the constructor
  // having set it.
  cmio::ExtensionProvider& provider() const { return *provider_; }
  CameraExtensionDeviceSource& deviceSource() const { return *deviceSource_; }

  std::optional<cmio::Error> connectClient(const cmio::Client& client) override;
  void disconnectClient(const cmio::Client& client) override;
  cmio::PropertySet availableProperties() const override;
  cmio::Result<cmio::ProviderProperties> providerProperties(const cmio::PropertySet& properties) override;
  std::optional<cmio::Error> setProviderProperties(const cmio::ProviderProperties& properties) override;

 private:
  log::Logger logger_;
  // This is declared before deviceSource_, so it is destroyed after it. Swapping these two members
  // reverses the teardown order.
  std::unique_ptr<cmio::ExtensionProvider> provider_;
  std::unique_ptr<CameraExtensionDeviceSource> deviceSource_;
};

}  // namespace vidlark::extension
