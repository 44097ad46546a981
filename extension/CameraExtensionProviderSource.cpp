/*
 * Owns the provider and its single camera device. The constructor first makes the provider, then
 * the device source, and then adds the device to the provider; a failed add goes to fatalError.
 * Client connections and disconnections are only logged, and every client is accepted. The only
 * property this source answers is the manufacturer name, and writes to properties are ignored.
 */
#include "extension/CameraExtensionProviderSource.h"

#include "extension/CameraExtensionIdentity.h"
#include "platform/cmio/FatalError.h"

namespace vidlark::extension {

CameraExtensionProviderSource::CameraExtensionProviderSource(cmio::Context& context, dispatch::SerialQueue* clientQueue)
    : logger_(kLogSubsystem, kLogCategory, context.logSink()) {
  // The provider has to exist before the device source so that the device can be added to it
  // straight away; clientQueue is passed through unchanged.
  provider_ = std::make_unique<cmio::ExtensionProvider>(*this, context, clientQueue);
  deviceSource_ = std::make_unique<CameraExtensionDeviceSource>(context, std::string(kDeviceLocalizedName));
  if (auto error = provider_->addDevice(deviceSource_->device())) {
    cmio::fatalError(messages::failedToAddDevice(error->localizedDescription), &logger_);
  }
}

// The explicit reset fixes the order of teardown: the device source, whose destructor stops its
// timer and drains its queue, goes before the provider, whatever order the members are declared
// in.
CameraExtensionProviderSource::~CameraExtensionProviderSource() {
  // The device leaves the provider before either goes.
  deviceSource_.reset();
}

std::optional<cmio::Error> CameraExtensionProviderSource::connectClient(const cmio::Client& client) {
  // The optional signing ID becomes a null pointer when it is absent, which the message builder
  // logs as "unknown".
  logger_.notice(messages::clientConnected(client.signingID ? &*client.signingID : nullptr));
  // Returning no error accepts the client.
  return std::nullopt;
}

void CameraExtensionProviderSource::disconnectClient(const cmio::Client& client) {
  logger_.notice(messages::clientDisconnected(client.signingID ? &*client.signingID : nullptr));
}

cmio::PropertySet CameraExtensionProviderSource::availableProperties() const {
  return {cmio::PropertyKey::providerManufacturer};
}

cmio::Result<cmio::ProviderProperties> CameraExtensionProviderSource::providerProperties(
    const cmio::PropertySet& properties) {
  cmio::ProviderProperties answer;
  // Only the properties that were asked for are filled in; all the others keep their defaults.
  if (properties.contains(cmio::PropertyKey::providerManufacturer)) {
    answer.manufacturer = std::string(kProviderManufacturer);
  }
  return answer;
}

std::optional<cmio::Error> CameraExtensionProviderSource::setProviderProperties(
    const cmio::ProviderProperties& /*properties*/) {
  return std::nullopt;  // accepted and ignored
}

}  // namespace vidlark::extension
