#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/media/CaptureDevice.h"

namespace vidlark::media {

// Where the cameras come from: the system's video sources, or a fixed set of test sources in tests.
class CaptureDeviceProvider {
 public:
  virtual ~CaptureDeviceProvider() = default;
  // Every video source found, in discovery order, our own virtual camera included.
  virtual std::vector<CaptureDevice> devices() = 0;
};

// The name of our own virtual camera device; it is never offered as a camera to capture from.
inline constexpr std::string_view kOwnCameraDeviceName = "Vidlark";

struct CaptureDeviceList {
  std::vector<CaptureDevice> devices;        // the cameras that may be chosen, in discovery order
  std::vector<std::string> discoveredNames;  // the names of everything found, our own device included
};

// The one listing of cameras, for the camera engine and the Settings window alike.
CaptureDeviceList listCaptureDevices(CaptureDeviceProvider& provider);

}  // namespace vidlark::media
