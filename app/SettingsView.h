#pragma once

#include <QWidget>

#include <memory>

#include "platform/desktop/FileManager.h"
#include "platform/settings/BoundSetting.h"

class QTabWidget;

namespace vidlark {
namespace library {
class OverlayLibraryController;
}
namespace media {
class CaptureDeviceProvider;
}
class AdvancedSettingsTab;
class ExtensionManager;
class GeneralSettingsTab;
class VideoDevicesTab;

// The Settings window: three tabs (General, Advanced, Video Devices) in a fixed 480 x 340 frame, in the stored
// appearance. It stores only the appearance and the camera choice; everything else it shows is read live.
class SettingsView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 340;

  struct Services {
    library::OverlayLibraryController& libraryController;
    ExtensionManager& extensionManager;
    std::shared_ptr<settings::SettingsStore> standard;  // the application's own settings
    std::shared_ptr<settings::SettingsStore> suite;     // the settings shared with the renderer
    std::shared_ptr<media::CaptureDeviceProvider> cameras;
    desktop::FileManager fileManager;
    QString bundlePath;     // the application's own tree
    QString installPrefix;  // where the package puts it
  };

  explicit SettingsView(Services services, QWidget* parent = nullptr);
  ~SettingsView() override;

  QTabWidget& tabs() const { return *tabs_; }
  GeneralSettingsTab& generalTab() const { return *general_; }
  AdvancedSettingsTab& advancedTab() const { return *advanced_; }
  VideoDevicesTab& videoDevicesTab() const { return *videoDevices_; }

 private:
  settings::BoundSetting<bool> isDarkMode_;
  QTabWidget* tabs_ = nullptr;
  GeneralSettingsTab* general_ = nullptr;
  AdvancedSettingsTab* advanced_ = nullptr;
  VideoDevicesTab* videoDevices_ = nullptr;
};

}  // namespace vidlark
