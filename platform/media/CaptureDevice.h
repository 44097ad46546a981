#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/media/CaptureFormat.h"

namespace vidlark::media {

// The GStreamer source element that reads a device, with the properties that point it at the device.
struct CaptureSource {
  std::string element;
  std::vector<std::pair<std::string, std::string>> properties;
};

struct CaptureDevice {
  // Stays the same for the same camera across reconnects and reboots (never the /dev/videoN number).
  std::string uniqueID;
  std::string localizedName;
  std::vector<CaptureFormat> formats;  // in the order the device lists them
  CaptureSource source;
};

}  // namespace vidlark::media
