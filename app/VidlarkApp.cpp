/*
 * Builds the application's objects and wires up its windows and commands. The constructor takes
 * the standard settings store, replaces every outside dependency left empty in Environment with
 * the live one, starts the updater, makes the six shared actions and declares four window
 * factories with the registry; it opens no window and makes none of the lazy services. A factory,
 * when it runs, asks the lazy getters for the services it needs, so each service is made by the
 * first window that uses it and is then shared. Every scene window receives all six actions
 * through prepareSceneWindow; only the main window also gets the menu bar.
 */
#include "app/VidlarkApp.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/AboutPanel.h"
#include "app/ApplicationIcon.h"
#include "app/CloseKeys.h"
#include "app/ExtensionManager.h"
#include "app/ExtensionManagerActivation.h"
#include "app/HelpWindow.h"
#include "app/OnboardingSheet.h"
#include "app/SecretAboutPanel.h"
#include "app/SettingsView.h"
#include "app/ShellTexts.h"
#include "app/WindowRegistry.h"
#include "library/OverlayLibraryController.h"
#include "lowerthird/LowerThirdDesignPanel.h"
#include "lowerthird/MainLoopTimerScheduler.h"
#include "lowerthird/NowPlayingService.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/WeatherService.h"
#include "mainwindow/ContentView.h"
#include "platform/desktop/Bundle.h"
#include "platform/media/GstCaptureDeviceProvider.h"
#include "platform/net/Fetcher.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sysext/LinuxSystemExtensionManager.h"
#include "platform/update/StoredUpdatePreferences.h"
#include "platform/update/UpdateConfiguration.h"
#include "platform/update/UpdateController.h"
#include "platform/update/UpdateDialog.h"
#include "shared/SharedContainer.h"

namespace vidlark {
namespace {

// Where the camera extension's bundle lies, relative to the main bundle's path.
const QString kExtensionBundle =
    QStringLiteral("/Contents/Library/SystemExtensions/com.wexton.Vidlark.CameraExtension.systemextension");

// The dictionary's string under `key`; nothing for a missing key or a value of another type.
std::optional<QString> stringValue(const std::optional<QVariantMap>& dictionary, const QString& key) {
  // An absent dictionary yields nothing, the same as a missing key.
  if (!dictionary) {
    return std::nullopt;
  }
  const QVariant value = dictionary->value(key);
  // The type is checked, not converted: a number stored under the key yields nothing rather than
  // its text form.
  return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The camera extension as the application's tree embeds it: its executable, run as the systemd user unit its
// information dictionary names.
std::unique_ptr<sysext::SystemExtensionManager> linuxExtensionBackend() {
  // The extension identifier is the fallback for both names below, so a bundle without an
  // information dictionary still yields a full configuration.
  const QString identifier = QString::fromLatin1(ExtensionManager::kExtensionIdentifier);
  const desktop::Bundle extension(desktop::Bundle::main().path() + kExtensionBundle);
  const std::optional<QVariantMap> info = extension.infoDictionary();
  // When there is no string executable name, the executable is assumed to carry the identifier's
  // name.
  const QString executable = stringValue(info, QStringLiteral("CFBundleExecutable")).value_or(identifier);
  std::optional<QVariantMap> camera;
  // The nested dictionary is taken only when it really is a map; otherwise camera stays empty and
  // the unit name falls back.
  if (info && info->value(QStringLiteral("CMIOExtension")).typeId() == QMetaType::QVariantMap) {
    camera = info->value(QStringLiteral("CMIOExtension")).toMap();
  }
  // Example: with no CMIOExtension map, or no string service name inside it, the unit becomes the
  // identifier followed by ".service".
  const QString unit = stringValue(camera, QStringLiteral("CMIOExtensionMachServiceName"))
                           .value_or(identifier + QStringLiteral(".service"));

  sysext::LinuxExtensionConfiguration configuration;
  // The helper path is fixed at build time by the VIDLARK_DEVICE_HELPER definition.
  configuration.deviceHelperPath = QStringLiteral(VIDLARK_DEVICE_HELPER);
  // User units go in the systemd/user subfolder of the writable generic configuration folder,
  // which is where a user's systemd instance looks for them.
  configuration.unitDirectory =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
  configuration.unitName = unit;
  // The executable sits in the MacOS subfolder of the bundle's contents path.
  configuration.extensionExecutable = extension.contentsPath() + QStringLiteral("/MacOS/") + executable;
  return std::make_unique<sysext::LinuxSystemExtensionManager>(std::move(configuration));
}

}  // namespace

// Delegates with only the backend set. Every other Environment field is left empty, so each one
// falls back to its default in the constructor below, or, for the file manager, when the Settings
// window is made.
VidlarkApp::VidlarkApp(std::unique_ptr<sysext::SystemExtensionManager> extensionBackend, QObject* parent)
    : VidlarkApp(Environment{std::move(extensionBackend), {}, {}, {}, {}, {}, {}}, parent) {}

// Each empty field is replaced here: the desktop URL opener, the build's donation address, a live
// keyboard query, the default log sink and a GStreamer camera provider.
VidlarkApp::VidlarkApp(Environment environment, QObject* parent)
    : QObject(parent),
      standard_(settings::SettingsStore::standard()),
      openUrl_(environment.openUrl ? std::move(environment.openUrl)
                                   : [](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      donationAddress_(environment.donationAddress.value_or(QStringLiteral(VIDLARK_DONATION_URL))),
      heldModifiers_(environment.heldModifiers ? std::move(environment.heldModifiers)
                                               : [] { return QGuiApplication::queryKeyboardModifiers(); }),
      logger_("com.wexton.Vidlark", "App", environment.logSink ? environment.logSink : log::defaultSink()),
      extensionBackend_(std::move(environment.extensionBackend)),
      fetcher_(std::make_unique<net::Fetcher>()),
      timers_(std::make_unique<lowerthird::MainLoopTimerScheduler>()),
      cameraDevices_(environment.cameraDevices ? std::move(environment.cameraDevices)
                                               : std::make_shared<media::GstCaptureDeviceProvider>()),
      fileManager_(std::move(environment.fileManager)),
      windows_(std::make_unique<WindowRegistry>()) {
  // The preferences are made first because the controller receives them by reference; they are
  // declared before the controller, so they are also destroyed after it.
  updatePreferences_ = std::make_unique<update::StoredUpdatePreferences>(standard_);
  updaterController_ =
      std::make_unique<update::UpdateController>(update::UpdateConfiguration::fromBuild(), *updatePreferences_,
                                                 QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
  // The updater starts at construction, whether or not any window is ever opened.
  updaterController_->startUpdater();

  // The actions must exist before any scene window is built, because prepareSceneWindow hands each
  // window all six.
  makeCommands();
  declareScenes();
}

VidlarkApp::~VidlarkApp() {
  // The windows go before the application-wide services they use.
  windows_->destroyAll();
  // The standard About panel is not in the registry, so it is destroyed separately, before the
  // member services.
  aboutPanel_.reset();
}

void VidlarkApp::made(const char* service) const {
  // Logs once at debug level for each lazily made service, which shows the order in which the
  // windows pulled them in.
  logger_.debug(std::string("Made the ") + service);
}

library::OverlayLibraryController& VidlarkApp::libraryController() {
  // Each getter follows the same pattern: it builds the service on the first call, logs it, and
  // returns the same object for the rest of the run.
  if (!libraryController_) {
    libraryController_ = std::make_unique<library::OverlayLibraryController>();
    made("library controller");
  }
  return *libraryController_;
}

ExtensionManager& VidlarkApp::extensionManager() {
  if (!extensionManager_) {
    // An injected backend is moved out and used once; without one, the Linux backend is assembled
    // from the embedded extension's bundle. The guard above keeps this from running twice, so the
    // emptied member is never read again.
    extensionManager_ =
        std::make_unique<ExtensionManager>(extensionBackend_ ? std::move(extensionBackend_) : linuxExtensionBackend());
    // The activation object is made together with the manager and bound to the shared container,
    // so it exists whenever the manager does; makeMainWindow relies on this.
    extensionActivation_ =
        std::make_unique<ExtensionManagerActivation>(*extensionManager_, SharedContainer::containerURL());
    made("extension manager");
  }
  return *extensionManager_;
}

lowerthird::WeatherService& VidlarkApp::weatherService() {
  if (!weatherService_) {
    // The weather and RSS services share one fetcher and one timer scheduler. Both are declared
    // before the services, so they are destroyed after them.
    weatherService_ = std::make_unique<lowerthird::WeatherService>(SharedSettings(), *fetcher_, *timers_);
    made("weather service");
  }
  return *weatherService_;
}

lowerthird::NowPlayingService& VidlarkApp::nowPlayingService() {
  if (!nowPlayingService_) {
    // Now Playing is handed the session D-Bus connection instead of the fetcher.
    nowPlayingService_ =
        std::make_unique<lowerthird::NowPlayingService>(SharedSettings(), QDBusConnection::sessionBus(), *timers_);
    made("now-playing service");
  }
  return *nowPlayingService_;
}

lowerthird::RSSFeedService& VidlarkApp::rssFeedService() {
  if (!rssFeedService_) {
    rssFeedService_ = std::make_unique<lowerthird::RSSFeedService>(SharedSettings(), *fetcher_, *timers_);
    made("RSS feed service");
  }
  return *rssFeedService_;
}

QWidget* VidlarkApp::openWindow(const QString& identifier) {
  return windows_->open(identifier);
}

mainwindow::ContentView* VidlarkApp::mainWindow() const {
  // qobject_cast turns a missing window, or a window of another class, into null.
  return qobject_cast<mainwindow::ContentView*>(windows_->window(QString::fromLatin1(kMainWindow)));
}

void VidlarkApp::declareScenes() {
  // Each lambda builds its scene's window when the registry calls it.
  windows_->declare(QString::fromLatin1(kMainWindow), [this] { return makeMainWindow(); });
  // The contents of the Help window are built by its own part of the program; until then it opens its titled
  // window, empty, at the size its content will take.
  windows_->declare(QString::fromLatin1(kSettingsWindow), [this] { return makeSettingsWindow(); });
  // The three services are fetched before the window is built, so the first opening of this window
  // makes whichever of them do not exist yet.
  windows_->declare(QString::fromLatin1(kLowerThirdDesignWindow), [this] {
    lowerthird::WeatherService& weather = weatherService();
    lowerthird::NowPlayingService& nowPlaying = nowPlayingService();
    lowerthird::RSSFeedService& rss = rssFeedService();
    QWidget* window =
        makeSceneWindow(ShellTexts::lowerThirdDesignTitle(),
                        QSize(lowerthird::LowerThirdDesignPanel::kWidth, lowerthird::LowerThirdDesignPanel::kHeight));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the panel's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // When SharedSettings has no suite, the panel falls back to the application's standard store.
    const std::shared_ptr<settings::SettingsStore> suite = SharedSettings().suite();
    layout->addWidget(new lowerthird::LowerThirdDesignPanel(weather, nowPlaying, rss, suite ? suite : standard_));
    return window;
  });
  windows_->declare(QString::fromLatin1(kHelpWindow), [this] {
    // The window is built before it is prepared because its own title is read back and passed on
    // unchanged.
    auto* window = new HelpWindow();
    // The window is titled by the page it shows.
    prepareSceneWindow(*window, window->windowTitle(), QSize(900, 600));
    return window;
  });
}

QWidget* VidlarkApp::makeMainWindow() {
  // The main window is handed the five services in this order.
  library::OverlayLibraryController& library = libraryController();
  // Called only for its side effect: it makes extensionActivation_, which is dereferenced just
  // below.
  extensionManager();
  lowerthird::WeatherService& weather = weatherService();
  lowerthird::NowPlayingService& nowPlaying = nowPlayingService();
  lowerthird::RSSFeedService& rss = rssFeedService();
  // The callback lets the main window open other scenes by identifier without holding the
  // registry.
  auto* window = new mainwindow::ContentView(
      mainwindow::ContentView::Services{library, *extensionActivation_, weather, nowPlaying, rss,
                                        [this](const QString& identifier) { openWindow(identifier); }},
      standard_);
  // The onboarding sheet is supplied as a factory, so the main window chooses when to build it and
  // which widget parents it; the dismiss callback is passed straight through.
  window->setOnboardingSheet(
      [](QWidget* parent, std::function<void()> dismiss) { return new OnboardingSheet(std::move(dismiss), parent); });
  // Only the main window gets the menu bar; the other scenes carry the same actions without menus.
  installMenus(*window);
  return window;
}

QWidget* VidlarkApp::makeSceneWindow(const QString& title, QSize size) {
  // With no parent and the Qt::Window flag, this is a free-standing top-level window.
  auto* window = new QWidget(nullptr, Qt::Window);
  prepareSceneWindow(*window, title, size);
  return window;
}

QWidget* VidlarkApp::makeSettingsWindow() {
  // The Settings window is handed the library controller and the extension manager, in this order.
  library::OverlayLibraryController& library = libraryController();
  ExtensionManager& manager = extensionManager();
  // As with the lower-third panel, the suite falls back to the standard store, and the standard
  // store is also passed on its own.
  const std::shared_ptr<settings::SettingsStore> suite = SharedSettings().suite();
  auto* window =
      new SettingsView(SettingsView::Services{library, manager, standard_, suite ? suite : standard_, cameraDevices_,
                                              fileManager_ ? *fileManager_ : desktop::FileManager(),
                                              desktop::Bundle::main().path(), QStringLiteral(VIDLARK_INSTALL_PREFIX)});
  prepareSceneWindow(*window, ShellTexts::settingsWindowTitle(), QSize(SettingsView::kWidth, SettingsView::kHeight));
  return window;
}

void VidlarkApp::prepareSceneWindow(QWidget& window, const QString& title, QSize size) {
  window.setWindowTitle(title);
  // Only the starting size is set; the window stays resizable unless its layout fixes the size, as
  // the lower-third scene's layout does.
  window.resize(size);
  closeOnStandardKeys(window);
  // The commands and their shortcuts work in every window.
  window.addActions({aboutAction_, checkForUpdatesAction_, donationAction_, settingsAction_, quitAction_, helpAction_});
}

void VidlarkApp::makeCommands() {
  // Every action is a child of the application object, so the actions outlive the windows they are
  // added to, which the destructor removes first.
  aboutAction_ = new QAction(ShellTexts::aboutTitle(), this);
  // Menu roles mark About, Settings and Quit by their standard meaning for platforms that place
  // such items themselves; the other commands are marked application-specific.
  aboutAction_->setMenuRole(QAction::AboutRole);
  connect(aboutAction_, &QAction::triggered, this, [this] { showAboutPanel(); });

  checkForUpdatesAction_ = new QAction(ShellTexts::checkForUpdates(), this);
  checkForUpdatesAction_->setMenuRole(QAction::ApplicationSpecificRole);
  connect(checkForUpdatesAction_, &QAction::triggered, this, &VidlarkApp::checkForUpdates);

  donationAction_ = new QAction(ShellTexts::makeDonation(), this);
  donationAction_->setToolTip(ShellTexts::makeDonationToolTip());
  donationAction_->setStatusTip(ShellTexts::makeDonationToolTip());
  donationAction_->setMenuRole(QAction::ApplicationSpecificRole);
  // Whether the action is enabled is decided once, from the address at construction;
  // openDonationPage checks the address again before opening anything.
  connect(donationAction_, &QAction::triggered, this, &VidlarkApp::openDonationPage);
  // A build without a usable donation address has nothing to open.
  donationAction_->setEnabled(donationPageUrl(donationAddress_).has_value());

  settingsAction_ = new QAction(ShellTexts::settings(), this);
  settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  settingsAction_->setMenuRole(QAction::PreferencesRole);
  connect(settingsAction_, &QAction::triggered, this, &VidlarkApp::openSettings);

  quitAction_ = new QAction(ShellTexts::quit(), this);
  quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quitAction_->setMenuRole(QAction::QuitRole);
  // Quit ends the application's event loop directly, without closing the windows one by one first.
  connect(quitAction_, &QAction::triggered, qApp, &QCoreApplication::quit);

  helpAction_ = new QAction(ShellTexts::vidlarkHelp(), this);
  // Ctrl-"?" as on the other desktop, and F1, the key for help here.
  helpAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Question), QKeySequence(Qt::Key_F1)});
  connect(helpAction_, &QAction::triggered, this, &VidlarkApp::openHelpWindow);
}

void VidlarkApp::installMenus(QMainWindow& window) {
  QMenu* application = window.menuBar()->addMenu(ShellTexts::applicationMenu());
  // Qt menus hide action tooltips by default; this makes the donation tooltip appear.
  application->setToolTipsVisible(true);
  application->addAction(aboutAction_);
  application->addAction(checkForUpdatesAction_);
  application->addAction(donationAction_);
  application->addSeparator();
  application->addAction(settingsAction_);
  application->addSeparator();
  application->addAction(quitAction_);
  // Help has a menu of its own holding the single Help action.
  QMenu* help = window.menuBar()->addMenu(ShellTexts::helpMenu());
  help->addAction(helpAction_);
}

void VidlarkApp::showAboutPanel() {
  // The keys held now, and those of the click or key press that chose the item: while a menu is open the query
  // may miss an Alt pressed after the menu came up.
  showAboutPanel(heldModifiers_() | QGuiApplication::keyboardModifiers());
}

void VidlarkApp::showAboutPanel(Qt::KeyboardModifiers modifiers) {
  // Alt shows the hidden panel and returns before the standard one is made, so aboutPanel() stays
  // null if only the hidden panel has ever been shown.
  if (modifiers.testFlag(Qt::AltModifier)) {
    SecretAboutPanel::present();
    return;
  }
  // The standard panel is made once and kept, so later calls only show, raise and focus the same
  // window.
  if (!aboutPanel_) {
    aboutPanel_ = std::make_unique<AboutPanel>(versionString());
    aboutPanel_->setWindowIcon(applicationIcon());
  }
  aboutPanel_->show();
  aboutPanel_->raise();
  aboutPanel_->activateWindow();
}

AboutPanel* VidlarkApp::aboutPanel() const {
  return aboutPanel_.get();
}

void VidlarkApp::checkForUpdates() {
  // Passes the request to the updater controller that was started at construction.
  updaterController_->checkForUpdates();
}

void VidlarkApp::openDonationPage() {
  // The address is checked again here as well, so a direct call with an unusable address does
  // nothing and openUrl_ is never reached.
  if (const std::optional<QUrl> url = donationPageUrl(donationAddress_)) {
    openUrl_(*url);
  }
}

std::optional<QUrl> VidlarkApp::donationPageUrl(const QString& address) {
  // Surrounding whitespace is trimmed, and StrictMode rejects a malformed address instead of
  // correcting it.
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  // Only a secure web page is opened: the address is handed to the desktop, which would run any scheme it knows.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    // Example: an address with the http scheme, or an https address that is only a path with no
    // host, returns nothing.
    return std::nullopt;
  }
  return url;
}

QString VidlarkApp::versionString() {
  // Applies the overload below to the main bundle's information dictionary.
  return versionString(desktop::Bundle::main().infoDictionary());
}

QString VidlarkApp::versionString(const std::optional<QVariantMap>& infoDictionary) {
  // Example: short version "2.3" and build "41" give "2.3 (41)"; a missing dictionary gives "1.0
  // (?)"; a build stored as a number also gives "?", because stringValue accepts only strings.
  return stringValue(infoDictionary, QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0")) +
         QStringLiteral(" (") +
         stringValue(infoDictionary, QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("?")) + u')';
}

}  // namespace vidlark
