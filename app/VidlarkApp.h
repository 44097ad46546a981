#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace vidlark {
namespace library {
class OverlayLibraryController;
}
class ExtensionManager;
class ExtensionManagerActivation;
namespace lowerthird {
class HttpFetcher;
class MainLoopTimerScheduler;
class NowPlayingService;
class RSSFeedService;
class WeatherService;
}  // namespace lowerthird
namespace mainwindow {
class ContentView;
}
namespace settings {
class SettingsStore;
}
namespace sysext {
class SystemExtensionManager;
}
namespace update {
class StoredUpdatePreferences;
class UpdateController;
}  // namespace update

// The application: the services that live for the whole run and are shared between windows, the updater (started at
// construction), the main window and its menu.
class VidlarkApp : public QObject {
  Q_OBJECT

 public:
  // The platform's backend for the camera extension; the Linux one when none is given.
  explicit VidlarkApp(std::unique_ptr<sysext::SystemExtensionManager> extensionBackend = nullptr,
                      QObject* parent = nullptr);
  ~VidlarkApp() override;

  // Shows the main window (its start-up steps run as it comes on screen).
  void showMainWindow();

  // "2.3 (41)"
  static QString versionString();
  void showAboutPanel();
  void checkForUpdates();

  library::OverlayLibraryController& libraryController() { return *libraryController_; }
  ExtensionManager& extensionManager() { return *extensionManager_; }
  lowerthird::WeatherService& weatherService() { return *weatherService_; }
  lowerthird::NowPlayingService& nowPlayingService() { return *nowPlayingService_; }
  lowerthird::RSSFeedService& rssFeedService() { return *rssFeedService_; }
  mainwindow::ContentView& mainWindow() { return *mainWindow_; }

 private:
  void installMenu();

  std::shared_ptr<settings::SettingsStore> standard_;
  std::unique_ptr<library::OverlayLibraryController> libraryController_;
  std::unique_ptr<ExtensionManager> extensionManager_;
  std::unique_ptr<ExtensionManagerActivation> extensionActivation_;
  std::unique_ptr<lowerthird::HttpFetcher> httpFetcher_;
  std::unique_ptr<lowerthird::MainLoopTimerScheduler> liveDataTimers_;
  std::unique_ptr<lowerthird::WeatherService> weatherService_;
  std::unique_ptr<lowerthird::NowPlayingService> nowPlayingService_;
  std::unique_ptr<lowerthird::RSSFeedService> rssFeedService_;
  std::unique_ptr<update::StoredUpdatePreferences> updatePreferences_;
  std::unique_ptr<update::UpdateController> updaterController_;
  std::unique_ptr<mainwindow::ContentView> mainWindow_;
};

}  // namespace vidlark
