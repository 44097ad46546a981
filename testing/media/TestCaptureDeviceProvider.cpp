/*
 * Keeps a lock-guarded list of capture devices that a test can swap at any time, and builds live
 * test-pattern devices whose source is the videotestsrc element drawing the SMPTE pattern.
 */
#include "testing/media/TestCaptureDeviceProvider.h"

namespace vidlark::media {

TestCaptureDeviceProvider::TestCaptureDeviceProvider(std::vector<CaptureDevice> devices)
    : devices_(std::move(devices)) {}

void TestCaptureDeviceProvider::setDevices(std::vector<CaptureDevice> devices) {
  // Both the setter and the getter take the lock, so one thread may replace the list while another
  // reads it; devices() returns a copy, not a view.
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}

std::vector<CaptureDevice> TestCaptureDeviceProvider::devices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

CaptureDevice TestCaptureDeviceProvider::testDevice(std::string uniqueID, std::string name,
                                                    std::vector<CaptureFormat> formats) {
  // An empty format list gets one default format, so a built device never offers no format at all.
  if (formats.empty()) {
    formats.push_back(CaptureFormat{640, 480, {{30, 1}}, {}});
  }
  CaptureDevice device;
  device.uniqueID = std::move(uniqueID);
  device.localizedName = std::move(name);
  device.formats = std::move(formats);
  device.source = CaptureSource{"videotestsrc", {{"is-live", "true"}, {"pattern", "smpte"}}};
  return device;
}

}  // namespace vidlark::media
