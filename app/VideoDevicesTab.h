#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/settings/BoundSetting.h"

class QComboBox;
class QPushButton;

namespace vidlark {
namespace media {
class CaptureDeviceProvider;
}

// One physical camera the Source picker offers.
struct CameraOption {
  QString uniqueID;  // its identity in lists
  QString name;

  bool operator==(const CameraOption&) const = default;
};

// The Video Devices tab: which physical camera the camera engine captures from. The list comes from the same
// listing the engine uses (so our own "Vidlark" device is never offered), gathered off the GUI thread.
class VideoDevicesTab : public QWidget {
  Q_OBJECT

 public:
  // `suite` holds selectedCameraUniqueID; `cameras` is where the cameras are found.
  VideoDevicesTab(std::shared_ptr<settings::SettingsStore> suite, std::shared_ptr<media::CaptureDeviceProvider> cameras,
                  QWidget* parent = nullptr);
  ~VideoDevicesTab() override;

  // Gathers the cameras in the background and replaces the list when the answer arrives; each answer that arrives
  // replaces the one before it. An answer for a tab that has gone is dropped.
  void refreshDevices();

  const std::vector<CameraOption>& devices() const { return devices_; }
  QString selectedCameraID() const { return selectedCameraID_.value(); }
  QComboBox& sourcePicker() const { return *source_; }
  QPushButton& refreshButton() const { return *refresh_; }

 signals:
  // A discovery's answer was put in place.
  void devicesChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void setDevices(std::vector<CameraOption> devices);
  void showSelection();

  settings::BoundSetting<QString> selectedCameraID_;
  std::shared_ptr<media::CaptureDeviceProvider> cameras_;
  std::vector<CameraOption> devices_;
  QComboBox* source_ = nullptr;
  QPushButton* refresh_ = nullptr;
};

}  // namespace vidlark
