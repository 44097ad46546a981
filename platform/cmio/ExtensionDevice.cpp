/*
 * Keeps a device's list of streams and the context's identifier register in step. Adding a stream
 * publishes its ID and sets the stream's back-pointer to the device; removing it clears both.
 * Destruction takes the device out of its provider and then releases every remaining stream.
 */
#include "platform/cmio/ExtensionDevice.h"

#include <algorithm>

#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/ExtensionStream.h"
#include "platform/cmio/Status.h"

namespace vidlark::cmio {

ExtensionDevice::ExtensionDevice(Context& context, std::string localizedName, const Uuid& deviceID,
                                 std::optional<std::string> legacyDeviceID, DeviceSource* source)
    : context_(context),
      localizedName_(std::move(localizedName)),
      deviceID_(deviceID),
      legacyDeviceID_(std::move(legacyDeviceID)),
      source_(source) {}

ExtensionDevice::~ExtensionDevice() {
  // The device leaves its provider before its streams are released.
  if (provider_ != nullptr) {
    provider_->removeDevice(*this);
  }
  // Each removal shrinks streams_ from the back, so the loop ends once every stream is detached
  // and its identifier withdrawn.
  while (!streams_.empty()) {
    removeStream(*streams_.back());
  }
}

std::optional<Error> ExtensionDevice::addStream(ExtensionStream& stream) {
  // This check comes before publishing, so a stream that is already attached never touches the
  // register. A failed publish leaves the stream unattached.
  if (stream.device_ != nullptr) {
    return Error{statusCode(Status::invalidArgument), "the stream already belongs to a device"};
  }
  if (auto error = context_.publishIdentifier(stream.streamID(), "stream")) {
    return error;
  }
  stream.device_ = this;
  streams_.push_back(&stream);
  return std::nullopt;
}

void ExtensionDevice::removeStream(ExtensionStream& stream) {
  auto found = std::find(streams_.begin(), streams_.end(), &stream);
  // A stream not on this device is ignored, so a second removal does nothing.
  if (found == streams_.end()) {
    return;
  }
  streams_.erase(found);
  stream.device_ = nullptr;
  // Once the identifier is withdrawn, another stream with the same ID can be added.
  context_.withdrawIdentifier(stream.streamID());
}

}  // namespace vidlark::cmio
