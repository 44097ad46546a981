#pragma once

#include <string>
#include <string_view>

#include "platform/cmio/FourCharCode.h"
#include "platform/cmio/MediaTime.h"
#include "platform/cmio/Uuid.h"

namespace vidlark::extension {

// The camera's fixed identities: the same on every run, so that call programs remember the camera.
inline constexpr std::string_view kDeviceLocalizedName = "Vidlark";
inline constexpr std::string_view kDeviceIdentifier = "0C251023-D673-4340-86E9-1517AF1B0D01";
inline constexpr std::string_view kDeviceModel = "Vidlark Virtual Camera";
inline constexpr cmio::FourCharCode kDeviceTransportType = cmio::kTransportTypeVirtual;
inline constexpr std::string_view kProviderManufacturer = "Wexton";
inline constexpr std::string_view kStreamLocalizedName = "Vidlark.Video";
inline constexpr std::string_view kStreamIdentifier = "0C251023-D673-4340-86E9-1517AF1B0D02";

// The one format: 1280 x 720 BGRA at 30 frames per second.
inline constexpr int kFrameWidth = 1280;
inline constexpr int kFrameHeight = 720;
inline constexpr cmio::MediaTime kFrameDuration{1, 30};
// Taking a pool buffer fails while this many are out.
inline constexpr std::size_t kBufferAllocationThreshold = 5;

// Parsed from the strings above once, on first use.
const cmio::Uuid& deviceIdentifier();
const cmio::Uuid& streamIdentifier();

// The extension's log: every message below goes there.
inline constexpr const char* kLogSubsystem = "com.wexton.Vidlark.CameraExtension";
inline constexpr const char* kLogCategory = "Provider";

namespace messages {
std::string clientConnected(const std::string* signingID);
std::string clientDisconnected(const std::string* signingID);
inline constexpr std::string_view kInvalidFormatIndex = "Invalid format index";
std::string outOfPixelBuffers(int status);
inline constexpr std::string_view kPixelBufferWithoutMemory = "Pixel buffer without a base address";
std::string failedToCreateSampleBuffer(int status);
std::string failedToAddDevice(const std::string& description);
std::string failedToAddStream(const std::string& description);
std::string unexpectedSourceType(const std::string& description);
inline constexpr std::string_view kNoFormatDescription = "Failed to create the video format description: ";
inline constexpr std::string_view kNoBufferPool = "The stream cannot start: there is no pixel buffer pool";
}  // namespace messages

}  // namespace vidlark::extension
