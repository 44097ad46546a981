/*
 * Parses each fixed identifier string into a UUID once, on first use, and builds the extension's
 * log message texts. A malformed fixed string is reported through fatalError rather than handed
 * back as an identifier.
 */
#include "extension/CameraExtensionIdentity.h"

#include "platform/cmio/FatalError.h"

namespace vidlark::extension {

namespace {

cmio::Uuid parseFixed(std::string_view text) {
  auto parsed = cmio::Uuid::parse(text);
  if (!parsed) {
    cmio::fatalError("Malformed fixed identifier " + std::string(text));
  }
  return *parsed;
}

// A client without a signing ID is logged as "unknown", so every connect and disconnect line still
// names something.
std::string signingName(const std::string* signingID) {
  return signingID != nullptr ? *signingID : std::string("unknown");
}

}  // namespace

const cmio::Uuid& deviceIdentifier() {
  // A function-local static: it is parsed on the first call only, with initialization that C++
  // makes thread-safe, and every call returns the same object.
  static const cmio::Uuid identifier = parseFixed(kDeviceIdentifier);
  return identifier;
}

const cmio::Uuid& streamIdentifier() {
  static const cmio::Uuid identifier = parseFixed(kStreamIdentifier);
  return identifier;
}

namespace messages {

std::string clientConnected(const std::string* signingID) {
  return "Client connected: " + signingName(signingID);
}

std::string clientDisconnected(const std::string* signingID) {
  return "Client disconnected: " + signingName(signingID);
}

// The status is printed as a plain decimal integer; a status of 3, for example, gives "Out of
// pixel buffers: 3".
std::string outOfPixelBuffers(int status) {
  return "Out of pixel buffers: " + std::to_string(status);
}

std::string failedToCreateSampleBuffer(int status) {
  return "Failed to create sample buffer: " + std::to_string(status);
}

std::string failedToAddDevice(const std::string& description) {
  return "Failed to add device: " + description;
}

std::string failedToAddStream(const std::string& description) {
  return "Failed to add stream: " + description;
}

std::string unexpectedSourceType(const std::string& description) {
  return "Unexpected source type " + description;
}

}  // namespace messages

}  // namespace vidlark::extension
