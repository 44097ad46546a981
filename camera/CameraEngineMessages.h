#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vidlark::camera_messages {

// The camera engine's user-visible failures, in one place.
inline constexpr std::string_view accessDenied =
    "Camera access denied — enable it by adding your user to the \"video\" group";
inline constexpr std::string_view accessNotGranted = "Camera access was not granted";
inline constexpr std::string_view deviceInputPrefix = "Camera permission denied or unavailable: ";
inline constexpr std::string_view frameBufferUnavailable = "Could not open the shared frame buffer";

// "No physical camera device available (only found: A, B)", naming everything found, our own device included;
// with nothing found at all, no empty parenthesis.
inline std::string noPhysicalCamera(const std::vector<std::string>& discoveredNames) {
  if (discoveredNames.empty()) {
    return "No physical camera device available";
  }
  std::string names;
  for (const std::string& name : discoveredNames) {
    names += (names.empty() ? "" : ", ") + name;
  }
  return "No physical camera device available (only found: " + names + ")";
}

inline std::string deviceInputFailed(std::string_view reason) {
  return std::string(deviceInputPrefix) + std::string(reason);
}

}  // namespace vidlark::camera_messages
