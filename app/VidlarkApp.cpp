#include "app/VidlarkApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>

#include "app/ExtensionManager.h"
#include "app/ExtensionManagerActivation.h"
#include "app/ShellTexts.h"
#include "library/OverlayLibraryController.h"
#include "lowerthird/HttpFetcher.h"
#include "lowerthird/MainLoopTimerScheduler.h"
#include "lowerthird/NowPlayingService.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/WeatherService.h"
#include "mainwindow/ContentView.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sysext/LinuxSystemExtensionManager.h"
#include "platform/update/StoredUpdatePreferences.h"
#include "platform/update/UpdateConfiguration.h"
#include "platform/update/UpdateController.h"
#include "platform/update/UpdateDialog.h"

namespace vidlark {
namespace {

std::unique_ptr<sysext::SystemExtensionManager> linuxExtensionBackend() {
  sysext::LinuxExtensionConfiguration configuration;
  configuration.deviceHelperPath = QStringLiteral(VIDLARK_DEVICE_HELPER);
  configuration.unitDirectory =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
  configuration.unitName = QString::fromLatin1(ExtensionManager::kExtensionIdentifier) + QStringLiteral(".service");
  // The extension is built and installed beside the application.
  configuration.extensionExecutable =
      QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(ExtensionManager::kExtensionIdentifier);
  return std::make_unique<sysext::LinuxSystemExtensionManager>(std::move(configuration));
}

}  // namespace

VidlarkApp::VidlarkApp(std::unique_ptr<sysext::SystemExtensionManager> extensionBackend, QObject* parent)
    : QObject(parent), standard_(settings::SettingsStore::standard()) {
  libraryController_ = std::make_unique<library::OverlayLibraryController>();
  extensionManager_ =
      std::make_unique<ExtensionManager>(extensionBackend ? std::move(extensionBackend) : linuxExtensionBackend());
  extensionActivation_ = std::make_unique<ExtensionManagerActivation>(*extensionManager_);
  httpFetcher_ = std::make_unique<lowerthird::HttpFetcher>();
  liveDataTimers_ = std::make_unique<lowerthird::MainLoopTimerScheduler>();
  weatherService_ = std::make_unique<lowerthird::WeatherService>(SharedSettings(), *httpFetcher_, *liveDataTimers_);
  nowPlayingService_ = std::make_unique<lowerthird::NowPlayingService>(SharedSettings(), QDBusConnection::sessionBus(),
                                                                       *liveDataTimers_);
  rssFeedService_ = std::make_unique<lowerthird::RSSFeedService>(SharedSettings(), *httpFetcher_, *liveDataTimers_);

  updatePreferences_ = std::make_unique<update::StoredUpdatePreferences>(standard_);
  updaterController_ =
      std::make_unique<update::UpdateController>(update::UpdateConfiguration::fromBuild(), *updatePreferences_,
                                                 QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
  updaterController_->startUpdater();

  mainWindow_ = std::make_unique<mainwindow::ContentView>(
      mainwindow::ContentView::Services{
          *libraryController_, *extensionActivation_, *weatherService_, *nowPlayingService_, *rssFeedService_, {}},
      standard_);
  installMenu();
}

VidlarkApp::~VidlarkApp() {
  // The window's services go before the application-wide ones they use.
  mainWindow_.reset();
}

void VidlarkApp::showMainWindow() {
  mainWindow_->show();
  mainWindow_->raise();
  mainWindow_->activateWindow();
}

QString VidlarkApp::versionString() {
  const update::UpdateConfiguration build = update::UpdateConfiguration::fromBuild();
  const QString version = build.currentVersion.isEmpty() ? QStringLiteral("1.0") : build.currentVersion;
  return version + QStringLiteral(" (") + QString::number(build.currentBuild) + u')';
}

void VidlarkApp::showAboutPanel() {
  QMessageBox::about(mainWindow_.get(), ShellTexts::aboutTitle(), ShellTexts::aboutCredits(versionString()));
}

void VidlarkApp::checkForUpdates() {
  updaterController_->checkForUpdates();
}

void VidlarkApp::installMenu() {
  QMenu* menu = mainWindow_->menuBar()->addMenu(ShellTexts::applicationMenu());
  connect(menu->addAction(ShellTexts::aboutTitle()), &QAction::triggered, this, &VidlarkApp::showAboutPanel);
  connect(menu->addAction(ShellTexts::checkForUpdates()), &QAction::triggered, this, &VidlarkApp::checkForUpdates);
  menu->addSeparator();
  QAction* quit = menu->addAction(ShellTexts::quit());
  quit->setShortcut(QKeySequence::Quit);
  quit->setMenuRole(QAction::QuitRole);
  connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
}

}  // namespace vidlark
