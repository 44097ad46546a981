/*
 * Keeps the provider's list of devices and its two-way link with the host that serves it. A device
 * joins through addDevice, which publishes the device's identifier on the context before recording
 * the device and its back-pointer; removeDevice undoes both. startService and the destructor keep
 * host and provider pointing at each other, clearing the host's pointer when the provider leaves
 * it or goes. The client queue is either the caller's or one the provider owns.
 */
#include "platform/cmio/ExtensionProvider.h"

#include <algorithm>

#include "platform/cmio/ExtensionDevice.h"
#include "platform/cmio/ExtensionHost.h"
#include "platform/cmio/Status.h"

namespace vidlark::cmio {

ExtensionProvider::ExtensionProvider(ProviderSource& source, Context& context, dispatch::SerialQueue* clientQueue)
    : source_(source), context_(context), clientQueue_(clientQueue) {
  // The provider then owns the queue, so clientQueue_ is never null and clientQueue() can
  // dereference it.
  if (clientQueue_ == nullptr) {
    ownQueue_ = std::make_unique<dispatch::SerialQueue>("cmio.clientQueue");
    clientQueue_ = ownQueue_.get();
  }
}

ExtensionProvider::~ExtensionProvider() {
  // Both sides are cleared, so the host keeps no pointer to a destroyed provider.
  if (ExtensionHost* host = host_.exchange(nullptr)) {
    host->provider_ = nullptr;
  }
  // Each removeDevice call erases the entry it is given, so the loop ends; taking the back entry
  // keeps every erase at the vector's end.
  while (!devices_.empty()) {
    removeDevice(*devices_.back());
  }
}

void ExtensionProvider::startService(ExtensionProvider& provider, ExtensionHost& host) {
  // A previous host loses its back-pointer. Starting again with the same host skips this, so its
  // pointer is simply set again below.
  if (ExtensionHost* previous = provider.host_.exchange(&host); previous != nullptr && previous != &host) {
    previous->provider_ = nullptr;
  }
  // Set before serviceStarted, so the host can reach the provider during that call.
  host.provider_ = &provider;
  host.serviceStarted();
}

std::optional<Error> ExtensionProvider::addDevice(ExtensionDevice& device) {
  if (device.provider_ != nullptr) {
    return Error{statusCode(Status::invalidArgument), "the device already belongs to a provider"};
  }
  // On a failed publish the device stays unowned and unrecorded, and the context's error is
  // returned as it is.
  if (auto error = context_.publishIdentifier(device.deviceID(), "device")) {
    return error;
  }
  device.provider_ = this;
  devices_.push_back(&device);
  return std::nullopt;
}

void ExtensionProvider::removeDevice(ExtensionDevice& device) {
  // A device not in the list is ignored, so a second removal returns at once.
  auto found = std::find(devices_.begin(), devices_.end(), &device);
  if (found == devices_.end()) {
    return;
  }
  devices_.erase(found);
  device.provider_ = nullptr;
  context_.withdrawIdentifier(device.deviceID());
}

}  // namespace vidlark::cmio
