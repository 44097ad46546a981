/*
 * Decides camera access by scanning the device directory for videoN nodes and testing read and
 * write access on each. The first openable node gives authorized. Nodes that exist but none
 * openable give denied. No node at all, or a directory that cannot be read (the iterator then
 * yields nothing), gives authorized.
 */
#include "platform/media/CameraAuthorization.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace vidlark::media {
namespace {

// "video0" and "video12" match; "video" and "videoX1" do not.
bool isVideoNodeName(const std::string& name) {
  return name.size() > 5 && name.starts_with("video") &&
         std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CameraAuthorizationStatus DeviceNodeCameraAuthorization::status() {
  std::error_code error;
  bool anyNode = false;
  for (const auto& entry : std::filesystem::directory_iterator(deviceDirectory_, error)) {
    if (!isVideoNodeName(entry.path().filename().string())) {
      continue;
    }
    anyNode = true;
    if (::access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return CameraAuthorizationStatus::authorized;
    }
  }
  return anyNode ? CameraAuthorizationStatus::denied : CameraAuthorizationStatus::authorized;
}

}  // namespace vidlark::media
