#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/media/CaptureDeviceProvider.h"

namespace vidlark::media {

// A fixed, changeable set of cameras whose pictures come from GStreamer's test source, for tests and tools.
class TestCaptureDeviceProvider final : public CaptureDeviceProvider {
 public:
  explicit TestCaptureDeviceProvider(std::vector<CaptureDevice> devices = {});

  void setDevices(std::vector<CaptureDevice> devices);
  std::vector<CaptureDevice> devices() override;

  // A live test-pattern camera offering the given formats (one 640 x 480 at 30 per second when none is given).
  static CaptureDevice testDevice(std::string uniqueID, std::string name, std::vector<CaptureFormat> formats = {});

 private:
  std::mutex mutex_;
  std::vector<CaptureDevice> devices_;
};

}  // namespace vidlark::media
