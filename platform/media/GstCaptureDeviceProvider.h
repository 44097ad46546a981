#pragma once

#include <gst/gst.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/CaptureDeviceProvider.h"

namespace vidlark::media {

// The system's cameras: the V4L2 video sources that GStreamer's device monitor finds (class "Video/Source").
class GstCaptureDeviceProvider final : public CaptureDeviceProvider {
 public:
  std::vector<CaptureDevice> devices() override;
};

// A camera's identifier from the device properties the monitor reports: the USB/PCI path of the camera and its
// card name, so it survives a reboot and a renumbering of /dev/videoN. The node path is only the last resort.
std::string captureDeviceUniqueID(const std::map<std::string, std::string>& properties, std::string_view displayName);

// The formats in a device's capabilities: uncompressed and motion-JPEG sizes, merged per size, in listed order.
std::vector<CaptureFormat> captureFormatsFromCaps(const GstCaps* caps);

}  // namespace vidlark::media
