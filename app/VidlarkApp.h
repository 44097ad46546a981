#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/FileManager.h"
#include "platform/log/Logger.h"
#include "platform/sysext/SystemExtensionManager.h"

class QAction;
class QMainWindow;
class QWidget;

namespace vidlark {
namespace media {
class CaptureDeviceProvider;
}
namespace library {
class OverlayLibraryController;
}
namespace net {
class Fetcher;
}
namespace lowerthird {
class MainLoopTimerScheduler;
class NowPlayingService;
class RSSFeedService;
class WeatherService;
}  // namespace lowerthird
class AboutPanel;
class ExtensionManager;
class ExtensionManagerActivation;
class WindowRegistry;
namespace mainwindow {
class ContentView;
}
namespace settings {
class SettingsStore;
}
namespace update {
class StoredUpdatePreferences;
class UpdateController;
}  // namespace update

// The application: the five services that live for the whole run and are shared between windows (each made the
// first time a window asks for it), the four scenes opened through one window registry, the menu commands, the
// updater (started at construction) and the About panels. Nothing else runs until the main window comes on screen.
class VidlarkApp : public QObject {
  Q_OBJECT

 public:
  // Window identifiers of the scenes.
  static constexpr const char* kMainWindow = "main";
  static constexpr const char* kSettingsWindow = "settings";
  static constexpr const char* kLowerThirdDesignWindow = "lowerThirdDesign";
  static constexpr const char* kHelpWindow = "help";

  // What the application reaches outside itself; the real thing for whatever is left empty.
  struct Environment {
    // The platform's backend for the camera extension (the Linux one).
    std::unique_ptr<sysext::SystemExtensionManager> extensionBackend;
    // Opens a web address in the default browser.
    std::function<bool(const QUrl&)> openUrl;
    // The donation page (the build setting).
    std::optional<QString> donationAddress;
    std::shared_ptr<log::Sink> logSink;
    // The modifier keys held at this moment.
    std::function<Qt::KeyboardModifiers()> heldModifiers;
    // Where the Settings window finds the cameras (the system's video sources).
    std::shared_ptr<media::CaptureDeviceProvider> cameraDevices;
    // The file manager that shows the library folder.
    std::optional<desktop::FileManager> fileManager;
  };

  explicit VidlarkApp(std::unique_ptr<sysext::SystemExtensionManager> extensionBackend = nullptr,
                      QObject* parent = nullptr);
  explicit VidlarkApp(Environment environment, QObject* parent = nullptr);
  ~VidlarkApp() override;

  // The application-wide services, made on first use and kept until the end.
  library::OverlayLibraryController& libraryController();
  ExtensionManager& extensionManager();
  lowerthird::WeatherService& weatherService();
  lowerthird::NowPlayingService& nowPlayingService();
  lowerthird::RSSFeedService& rssFeedService();

  // Opens the scene's window or brings it forward (at most one of each, and one main window).
  QWidget* openWindow(const QString& identifier);
  void showMainWindow() { openWindow(QString::fromLatin1(kMainWindow)); }
  // The open main window, or nothing.
  mainwindow::ContentView* mainWindow() const;
  WindowRegistry& windows() { return *windows_; }

  // The menu commands.
  void showAboutPanel();
  // With Alt held (the Option key elsewhere) the hidden panel, otherwise the standard one.
  void showAboutPanel(Qt::KeyboardModifiers modifiers);
  void checkForUpdates();
  void openDonationPage();
  void openHelpWindow() { openWindow(QString::fromLatin1(kHelpWindow)); }
  void openSettings() { openWindow(QString::fromLatin1(kSettingsWindow)); }

  // The commands as the windows carry them: About, Check for Updates, Make a Donation, Settings, Quit, Help.
  QAction& aboutAction() { return *aboutAction_; }
  QAction& checkForUpdatesAction() { return *checkForUpdatesAction_; }
  QAction& donationAction() { return *donationAction_; }
  QAction& settingsAction() { return *settingsAction_; }
  QAction& quitAction() { return *quitAction_; }
  QAction& helpAction() { return *helpAction_; }

  update::UpdateController& updaterController() { return *updaterController_; }

  // The standard About panel once shown, or nothing.
  AboutPanel* aboutPanel() const;

  // "2.3 (41)" from the bundle's version keys; "1.0" and "?" stand in for a missing or non-string key.
  static QString versionString();
  static QString versionString(const std::optional<QVariantMap>& infoDictionary);
  // The donation address when it is an https address with a host; nothing otherwise.
  static std::optional<QUrl> donationPageUrl(const QString& address);

 private:
  void makeCommands();
  void declareScenes();
  void installMenus(QMainWindow& window);
  QWidget* makeMainWindow();
  QWidget* makeSceneWindow(const QString& title, QSize size);
  QWidget* makeSettingsWindow();
  // Titles and sizes a scene's window and gives it the application's commands and their shortcuts.
  void prepareSceneWindow(QWidget& window, const QString& title, QSize size);
  void made(const char* service) const;

  std::shared_ptr<settings::SettingsStore> standard_;
  std::function<bool(const QUrl&)> openUrl_;
  QString donationAddress_;
  std::function<Qt::KeyboardModifiers()> heldModifiers_;
  log::Logger logger_;
  std::unique_ptr<sysext::SystemExtensionManager> extensionBackend_;
  std::unique_ptr<net::Fetcher> fetcher_;
  std::unique_ptr<lowerthird::MainLoopTimerScheduler> timers_;
  std::shared_ptr<media::CaptureDeviceProvider> cameraDevices_;
  std::optional<desktop::FileManager> fileManager_;

  // The five services, in the order the main window reads them.
  std::unique_ptr<library::OverlayLibraryController> libraryController_;
  std::unique_ptr<ExtensionManager> extensionManager_;
  std::unique_ptr<lowerthird::WeatherService> weatherService_;
  std::unique_ptr<lowerthird::NowPlayingService> nowPlayingService_;
  std::unique_ptr<lowerthird::RSSFeedService> rssFeedService_;
  std::unique_ptr<ExtensionManagerActivation> extensionActivation_;

  std::unique_ptr<update::StoredUpdatePreferences> updatePreferences_;
  std::unique_ptr<update::UpdateController> updaterController_;

  QAction* aboutAction_ = nullptr;
  QAction* checkForUpdatesAction_ = nullptr;
  QAction* donationAction_ = nullptr;
  QAction* settingsAction_ = nullptr;
  QAction* quitAction_ = nullptr;
  QAction* helpAction_ = nullptr;

  std::unique_ptr<AboutPanel> aboutPanel_;
  // Last, so that the windows go before the services they use.
  std::unique_ptr<WindowRegistry> windows_;
};

}  // namespace vidlark
