/*
 * Splits the provider's devices into the cameras that may be chosen and the names of everything
 * found, leaving out our own virtual camera by its name.
 */
#include "platform/media/CaptureDeviceProvider.h"

namespace vidlark::media {

CaptureDeviceList listCaptureDevices(CaptureDeviceProvider& provider) {
  CaptureDeviceList list;
  for (CaptureDevice& device : provider.devices()) {
    list.discoveredNames.push_back(device.localizedName);
    if (device.localizedName != kOwnCameraDeviceName) {
      list.devices.push_back(std::move(device));
    }
  }
  return list;
}

}  // namespace vidlark::media
