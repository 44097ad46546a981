#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "camera/CameraEngine.h"
#include "library/OverlayLibraryItem.h"
#include "mainwindow/ContentViewSettings.h"
#include "mainwindow/ContentViewState.h"
#include "settings/SharedSettings.h"

class QGroupBox;
class QGridLayout;
class QSplitter;
class QVBoxLayout;

namespace vidlark {
namespace library {
class LibrarySidebarState;
class OverlayLibraryController;
}  // namespace library
namespace lowerthird {
class NowPlayingService;
class RSSFeedService;
class WeatherService;
}  // namespace lowerthird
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
class EffectPicker;
class ExtensionActivation;
class FloatingImageControls;
class LivePreviewView;
class VideoPanel;

// The main window, from which the user runs a show. It owns the window's four services (floating image,
// performance monitor, video player, camera engine), works with the application's five, and holds the record its
// sections share: the stored settings, each bound to its key, and the view state. It runs the start-up steps each
// time it comes on screen, and its change handlers are the only path by which a changed setting reaches the camera
// engine, the library's selection hand-off and the live-data services. The handlers fire only while the window is
// on screen, after the value really changed, whoever changed it.
class ContentView : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 820;
  static constexpr int kMinimumHeight = 560;
  static constexpr int kSidebarIdealWidth = 240;
  // The size the window opens at the first time (room for the sidebar and the whole controls column), cut to the
  // screen's available area; later it opens where the user last left it.
  static constexpr int kInitialWidth = 1120;
  static constexpr int kInitialHeight = 860;

  // The application-wide objects, shared with the other windows.
  struct Services {
    library::OverlayLibraryController& libraryController;
    ExtensionActivation& extensionManager;
    lowerthird::WeatherService& weatherService;
    lowerthird::NowPlayingService& nowPlayingService;
    lowerthird::RSSFeedService& rssFeedService;
    // Opens or raises one of the application's windows by its identifier (e.g. "lowerThirdDesign").
    std::function<void(const QString& windowID)> openWindow;
  };

  // The sections built apart, each hosted in its place in the detail column.
  enum class Section { livePreview, videoPanel, effectPicker, floatingImageControls, lowerThirdControls };

  // The first-run sheet's content, made when the sheet is presented; its own button calls `dismiss`.
  using OnboardingSheetFactory = std::function<QWidget*(QWidget* parent, std::function<void()> dismiss)>;

  // `standard` holds the application's own settings, `suite` the ones shared with the renderer; `engine` lets a
  // test replace what the camera engine reaches (the frame compositor over `suite` by default).
  ContentView(Services services, std::shared_ptr<settings::SettingsStore> standard,
              SharedSettings suite = SharedSettings(), CameraEngine::Dependencies engine = {},
              QWidget* parent = nullptr);
  ~ContentView() override;

  // The start-up steps; run each time the window comes on screen.
  void handleAppear();
  // True from the start-up steps until the window is hidden: the change handlers act only then.
  bool isOnScreen() const { return onScreen_; }

  // The record.
  OverlayController& overlayController() { return *overlayController_; }
  library::OverlayLibraryController& libraryController() { return services_.libraryController; }
  ExtensionActivation& extensionManager() { return services_.extensionManager; }
  lowerthird::WeatherService& weatherService() { return services_.weatherService; }
  lowerthird::NowPlayingService& nowPlayingService() { return services_.nowPlayingService; }
  lowerthird::RSSFeedService& rssFeedService() { return services_.rssFeedService; }
  PerformanceMonitor& performanceMonitor() { return *performanceMonitor_; }
  VideoPlaybackService& videoPlayback() { return *videoPlayback_; }
  CameraEngine& cameraEngine() { return *cameraEngine_; }
  void openWindow(const QString& windowID) const;
  ContentViewSettings& storedSettings() { return settings_; }
  ContentViewState& viewState() { return state_; }
  // The sidebar's part of the record, including its two stored settings.
  library::LibrarySidebarState& sidebarState() { return *sidebarState_; }

  // Derived values.
  std::optional<library::OverlayLibraryItem> selectedItem() const;
  bool isVideoSelected() const;
  // The onboarding binding: presented exactly while hasSeenOnboarding is false; dismissing stores true.
  bool isOnboardingPresented() const { return !settings_.hasSeenOnboarding.value(); }
  void setOnboardingPresented(bool presented) { settings_.hasSeenOnboarding = !presented; }

  // "Camera Effect: " and the stored effect's name, or "None Selected".
  QString effectBoxTitle() const;

  void setSection(Section section, QWidget* content);
  void setOnboardingSheet(OnboardingSheetFactory factory);
  // The sheet while it is presented.
  QDialog* onboardingSheet() const { return sheet_; }

  QWidget* sidebarColumn() const { return sidebar_; }
  QGroupBox* livePreviewBox() const { return previewBox_; }
  QGroupBox* effectBox() const { return effectBox_; }
  QGroupBox* floatingImageBox() const { return floatingImageBox_; }
  QGroupBox* lowerThirdBox() const { return lowerThirdBox_; }
  LivePreviewView& livePreview() { return *livePreview_; }
  VideoPanel& videoPanel() { return *videoPanelView_; }
  EffectPicker& effectPicker() { return *effectPicker_; }
  FloatingImageControls& floatingImageControls() { return *floatingImageControls_; }
  CameraFeedBar& cameraFeedBar() { return *feedBar_; }
  ApprovalBanner& approvalBanner() { return *banner_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The eight change handlers.
  void selectionChanged();
  void cameraSelectionChanged();
  void updateWeatherService();
  void updateNowPlayingService();
  void updateRSSFeedService();
  void effectChanged();

  void connectHandlers();
  void buildLayout();
  // The window's own sections, each hosted in its box.
  void buildSections();
  void refreshEffectBox();
  void refreshSelectionDependents();
  void refreshOnboardingSheet();
  // Opens at the stored frame or the initial size, inside the available area of the screen it lands on.
  void placeOnScreen();
  // Once the window manager has framed the window: brings the whole frame inside the screen, then stores where the
  // window is, and keeps the sheet centred on it.
  void followPlacement();
  void centreSheet();

  Services services_;
  std::shared_ptr<settings::SettingsStore> standard_;
  SharedSettings suite_;
  ContentViewSettings settings_;
  ContentViewState state_;
  std::unique_ptr<library::LibrarySidebarState> sidebarState_;

  std::unique_ptr<OverlayController> overlayController_;
  std::unique_ptr<PerformanceMonitor> performanceMonitor_;
  std::shared_ptr<VideoPlaybackService> videoPlayback_;
  std::unique_ptr<CameraEngine> cameraEngine_;
  class PlaybackLoader;
  std::unique_ptr<PlaybackLoader> videoLoader_;

  bool onScreen_ = false;
  // Set once the window has been fitted with its real frame.
  bool fittedToFrame_ = false;
  OnboardingSheetFactory onboardingFactory_;
  QPointer<QDialog> sheet_;

  QSplitter* splitter_ = nullptr;
  QWidget* sidebar_ = nullptr;
  ApprovalBanner* banner_ = nullptr;
  QGroupBox* previewBox_ = nullptr;
  QGridLayout* previewLayout_ = nullptr;
  QWidget* videoPanel_ = nullptr;
  LivePreviewView* livePreview_ = nullptr;
  VideoPanel* videoPanelView_ = nullptr;
  EffectPicker* effectPicker_ = nullptr;
  FloatingImageControls* floatingImageControls_ = nullptr;
  QGroupBox* effectBox_ = nullptr;
  QGroupBox* floatingImageBox_ = nullptr;
  QGroupBox* lowerThirdBox_ = nullptr;
  CameraFeedBar* feedBar_ = nullptr;
};

}  // namespace vidlark::mainwindow
