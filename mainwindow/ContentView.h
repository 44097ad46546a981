#pragma once

#include <QMainWindow>

#include <memory>

#include "pipeline/CameraEngine.h"
#include "pipeline/SharedSettings.h"

namespace vidlark {
namespace library {
class OverlayLibraryController;
}
class OverlayController;
class PerformanceMonitor;
class VideoPlaybackService;
namespace settings {
class SettingsStore;
}
}  // namespace vidlark

namespace vidlark::mainwindow {

class ApprovalBanner;
class CameraFeedBar;
class ExtensionActivation;

// The main window: owns the window's services (floating image, performance monitor, video player, camera engine),
// works with the application's library controller and extension manager, and runs the start-up steps each time it
// comes on screen.
class ContentView : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 820;
  static constexpr int kMinimumHeight = 560;

  // `standard` holds the application's own settings, `suite` the ones shared with the renderer; `engine` lets a test
  // replace what the camera engine reaches.
  ContentView(library::OverlayLibraryController& library, ExtensionActivation& extension,
              std::shared_ptr<settings::SettingsStore> standard, SharedSettings suite = SharedSettings(),
              CameraEngine::Dependencies engine = {}, QWidget* parent = nullptr);
  ~ContentView() override;

  // The start-up steps; run on every (non-spontaneous) show.
  void handleAppear();

  bool hasAttemptedInitialActivation() const;

  OverlayController& overlayController() { return *overlayController_; }
  PerformanceMonitor& performanceMonitor() { return *performanceMonitor_; }
  VideoPlaybackService& videoPlayback() { return *videoPlayback_; }
  CameraEngine& cameraEngine() { return *cameraEngine_; }
  CameraFeedBar& cameraFeedBar() { return *feedBar_; }
  ApprovalBanner& approvalBanner() { return *banner_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void selectionChanged();
  void cameraSelectionChanged();

  library::OverlayLibraryController& library_;
  ExtensionActivation& extension_;
  std::shared_ptr<settings::SettingsStore> standard_;
  SharedSettings suite_;

  std::unique_ptr<OverlayController> overlayController_;
  std::unique_ptr<PerformanceMonitor> performanceMonitor_;
  std::shared_ptr<VideoPlaybackService> videoPlayback_;
  std::unique_ptr<CameraEngine> cameraEngine_;
  class PlaybackLoader;
  std::unique_ptr<PlaybackLoader> videoLoader_;

  ApprovalBanner* banner_;
  CameraFeedBar* feedBar_;
};

}  // namespace vidlark::mainwindow
