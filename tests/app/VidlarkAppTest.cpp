/*
 * Tests the application shell: the one-time extension activation on first appearance, lazy
 * creation of services in a fixed order, one window per scene, the menus and their shortcuts, the
 * donation link check, the hidden About panel chosen with Alt, the close keys, and the
 * single-instance lock. TestApp fakes everything the application reaches outside itself and reads
 * the services it made from the captured log. The standard settings store is shared by every
 * application in the process, so flags written by one test or instance are seen by the next.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "app/AboutPanel.h"
#include "app/AdvancedSettingsTab.h"
#include "app/ExtensionManager.h"
#include "app/SecretAboutPanel.h"
#include "app/SettingsView.h"
#include "app/ShellTexts.h"
#include "app/SingleInstance.h"
#include "app/VidlarkApp.h"
#include "app/WindowRegistry.h"
#include "library/OverlayLibraryController.h"
#include "mainwindow/ApprovalBanner.h"
#include "mainwindow/ContentView.h"
#include "platform/log/Logger.h"
#include "platform/settings/SettingsStore.h"
#include "platform/update/UpdateController.h"
#include "platform/update/UpdateDialog.h"
#include "testing/log/CapturingSink.h"
#include "testing/media/TestCaptureDeviceProvider.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

// Fake backend that counts activations into an int owned by the test, so the count survives the
// backend, which the application owns and destroys.
class CountingBackend final : public sysext::SystemExtensionManager {
 public:
  explicit CountingBackend(int& activations) : activations_(activations) {}
  void submitActivation(const QString&, sysext::ExtensionRequestDelegate& delegate) override {
    ++activations_;
    lastDelegate = &delegate;
  }
  void submitDeactivation(const QString&, sysext::ExtensionRequestDelegate&) override {}
  void submitSetUp(const QString&, sysext::ExtensionRequestDelegate&) override {}
  sysext::ExtensionRequestDelegate* lastDelegate = nullptr;

 private:
  // A reference, so the counter must outlive the backend.
  int& activations_;
};

// An application whose outside reach is faked: the extension backend, the browser and the log.
struct TestApp {
  explicit TestApp(QString donationAddress = QStringLiteral("https://donate.example.org/vidlark"))
      : app(VidlarkApp::Environment{std::make_unique<CountingBackend>(activations),
                                    [this](const QUrl& url) {
                                      opened.push_back(url);
                                      return true;
                                    },
                                    std::move(donationAddress), log, [this] { return held; },
                                    std::make_shared<media::TestCaptureDeviceProvider>(), std::nullopt}) {
    // Past the first run: the onboarding sheet would hold the main window's keys.
    settings::SettingsStore::standard()->setBool("hasSeenOnboarding", true);
  }

  // Collects the log messages that begin with "Made the " and strips that 9-character prefix, so
  // "Made the weather service" becomes "weather service".
  std::vector<std::string> servicesMade() const {
    std::vector<std::string> made;
    for (const std::string& message : log->messages()) {
      // rfind starting at position 0 can only match at the start, so this is a prefix test.
      if (message.rfind("Made the ", 0) == 0) {
        made.push_back(message.substr(9));
      }
    }
    return made;
  }

  int activations = 0;
  // Empty by default, so the keyboard query reports no modifiers unless a test sets some.
  Qt::KeyboardModifiers held;  // what a query of the keyboard reports
  std::vector<QUrl> opened;
  std::shared_ptr<log::CapturingSink> log = std::make_shared<log::CapturingSink>();
  VidlarkApp app;
};

// The order the main window asks for them, which is the order they must be made.
const std::vector<std::string> kAllServicesInOrder = {"library controller", "extension manager", "weather service",
                                                      "now-playing service", "RSS feed service"};

TEST(VidlarkAppTest, TheFirstAppearanceActivatesTheExtensionOnceAndLaterLaunchesNever) {
  int activations = 0;
  {
    VidlarkApp first(std::make_unique<CountingBackend>(activations));
    EXPECT_EQ(activations, 0);  // nothing runs before the window comes on screen
    EXPECT_EQ(first.mainWindow(), nullptr);
    first.showMainWindow();
    ASSERT_NE(first.mainWindow(), nullptr);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(settings::SettingsStore::standard()->boolean("hasAttemptedInitialActivation"));
    EXPECT_EQ(first.mainWindow()->windowTitle(), "Vidlark");
    EXPECT_GE(first.mainWindow()->minimumWidth(), 820);
    EXPECT_GE(first.mainWindow()->minimumHeight(), 560);
    // Coming on screen again runs the start-up steps again, but not the activation.
    mainwindow::ContentView* window = first.mainWindow();
    window->hide();
    window->show();
    EXPECT_EQ(activations, 1);
    // Showing the window again restarts its start-up steps, such as the performance monitor's
    // sampling.
    EXPECT_TRUE(window->performanceMonitor().isSampling());
  }
  VidlarkApp second(std::make_unique<CountingBackend>(activations));
  second.showMainWindow();
  // The stored attempt flag keeps the second launch from activating again.
  EXPECT_EQ(activations, 1);
}

TEST(VidlarkAppTest, TheBannerFollowsTheExtensionManagersApprovalState) {
  int activations = 0;
  auto backend = std::make_unique<CountingBackend>(activations);
  CountingBackend* fake = backend.get();
  VidlarkApp app(std::move(backend));
  app.showMainWindow();
  // Showing the main window requested activation, which gave the fake a delegate to drive.
  ASSERT_NE(fake->lastDelegate, nullptr);
  mainwindow::ApprovalBanner& banner = app.mainWindow()->approvalBanner();
  EXPECT_FALSE(banner.isVisible());
  fake->lastDelegate->requestNeedsUserApproval();
  EXPECT_TRUE(banner.isVisible());
  // The prompt is up already: its button leads to Settings → Advanced, which says so.
  banner.setUpButton()->click();
  auto* settings = qobject_cast<SettingsView*>(app.openWindow(VidlarkApp::kSettingsWindow));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->tabs().currentWidget(), &settings->advancedTab());
  EXPECT_EQ(settings->advancedTab().statusLine().text(), ShellTexts::approvalPromptAlreadyOpen());
  // A finished result clears the approval state and hides the banner.
  fake->lastDelegate->requestDidFinishWithResult(0);
  EXPECT_FALSE(banner.isVisible());
}

TEST(VidlarkAppTest, TheServicesAreMadeWhenAWindowFirstAsksForThemInTheOrderTheMainWindowReadsThem) {
  TestApp test;
  EXPECT_TRUE(test.servicesMade().empty());  // constructing the application makes none
  test.app.showMainWindow();
  EXPECT_EQ(test.servicesMade(), kAllServicesInOrder);

  // Closing the main window and opening the others, then the main window again: the same objects, none made anew.
  library::OverlayLibraryController* library = &test.app.libraryController();
  ExtensionManager* extension = &test.app.extensionManager();
  QPointer<mainwindow::ContentView> firstWindow = test.app.mainWindow();
  firstWindow->close();
  // Closing the main window deletes it, which the guarded pointer observes by becoming null.
  EXPECT_TRUE(test::waitUntil([&] { return firstWindow.isNull(); }));
  for (const char* scene : {VidlarkApp::kSettingsWindow, VidlarkApp::kLowerThirdDesignWindow, VidlarkApp::kHelpWindow,
                            VidlarkApp::kMainWindow}) {
    EXPECT_NE(test.app.openWindow(scene), nullptr) << scene;
  }
  EXPECT_NE(test.app.mainWindow(), nullptr);
  EXPECT_EQ(&test.app.libraryController(), library);
  EXPECT_EQ(&test.app.extensionManager(), extension);
  // The log still holds one message per service, so reopening every window made nothing anew.
  EXPECT_EQ(test.servicesMade(), kAllServicesInOrder);
}

TEST(VidlarkAppTest, EachSceneMakesOnlyTheServicesItIsHanded) {
  const struct {
    const char* scene;
    std::vector<std::string> made;
  } cases[] = {
      {VidlarkApp::kSettingsWindow, {"library controller", "extension manager"}},
      {VidlarkApp::kLowerThirdDesignWindow, {"weather service", "now-playing service", "RSS feed service"}},
      {VidlarkApp::kHelpWindow, {}},
  };
  for (const auto& [scene, made] : cases) {
    // A fresh application for each case, so the log holds only what this scene asked for.
    TestApp test;
    test.app.openWindow(scene);
    EXPECT_EQ(test.servicesMade(), made) << scene;
  }
}

TEST(VidlarkAppTest, EveryScenesWindowOpensOnceTitledAndIsBroughtForwardAfterwards) {
  const struct {
    const char* scene;
    QString title;
    QSize size;  // the size its content takes; empty for the main window, which sizes itself
  } cases[] = {
      {VidlarkApp::kMainWindow, "Vidlark", {}},
      {VidlarkApp::kSettingsWindow, "Settings", {480, 340}},
      {VidlarkApp::kLowerThirdDesignWindow, "Lower Third Design", {360, 580}},
      {VidlarkApp::kHelpWindow, "What Vidlark Does", {900, 600}},  // titled by the page it opens on
  };
  TestApp test;
  for (const auto& [scene, title, size] : cases) {
    QWidget* window = test.app.openWindow(scene);
    ASSERT_NE(window, nullptr) << scene;
    EXPECT_TRUE(window->isVisible()) << scene;
    EXPECT_EQ(window->windowTitle(), title) << scene;
    if (!size.isEmpty()) {
      EXPECT_EQ(window->size(), size) << scene;
    }
  }
  for (const auto& [scene, title, size] : cases) {
    // The registry's existing window is what a second open returns, brought forward rather than
    // duplicated.
    QWidget* before = test.app.windows().window(scene);
    EXPECT_EQ(test.app.openWindow(scene), before) << scene;
  }
  int visible = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    visible += widget->isVisible() ? 1 : 0;
  }
  // The four scene windows are the only visible top-level widgets.
  EXPECT_EQ(visible, 4);
}

QStringList menuTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    // Separators are shown as "---" so the expected list can mark them.
    texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
  }
  return texts;
}

TEST(VidlarkAppTest, TheMenusReadAsTheApplicationAndHelpMenus) {
  TestApp test;
  test.app.showMainWindow();
  const QList<QAction*> menus = test.app.mainWindow()->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "Vidlark");
  EXPECT_EQ(menuTexts(*menus[0]->menu()), (QStringList{"About Vidlark", "Check for Updates…", "Make a Donation…", "---",
                                                       "Settings…", "---", "Quit Vidlark"}));
  EXPECT_EQ(menus[1]->text(), "Help");
  EXPECT_EQ(menuTexts(*menus[1]->menu()), QStringList{"Vidlark Help"});
  EXPECT_EQ(test.app.donationAction().toolTip(), "Support Vidlark's development with a donation.");
}

TEST(VidlarkAppTest, TheShortcutsAreCtrlForCommandAndF1AlsoOpensHelp) {
  TestApp test;
  const struct {
    QAction* action;
    QList<QKeySequence> shortcuts;
  } cases[] = {
      {&test.app.aboutAction(), {}},
      {&test.app.checkForUpdatesAction(), {}},
      {&test.app.donationAction(), {}},
      {&test.app.settingsAction(), {QKeySequence("Ctrl+,")}},
      {&test.app.quitAction(), {QKeySequence("Ctrl+Q")}},
      {&test.app.helpAction(), {QKeySequence("Ctrl+?"), QKeySequence("F1")}},
  };
  // The About, update and donation actions carry no shortcut at all.
  for (const auto& [action, shortcuts] : cases) {
    EXPECT_EQ(action->shortcuts(), shortcuts) << action->text().toStdString();
  }
}

TEST(VidlarkAppTest, TheShortcutKeysOpenTheirWindowsFromAnyWindow) {
  const struct {
    const char* from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* opens;
  } cases[] = {
      {VidlarkApp::kMainWindow, Qt::Key_F1, Qt::NoModifier, VidlarkApp::kHelpWindow},
      {VidlarkApp::kMainWindow, Qt::Key_Question, Qt::ControlModifier, VidlarkApp::kHelpWindow},
      {VidlarkApp::kMainWindow, Qt::Key_Comma, Qt::ControlModifier, VidlarkApp::kSettingsWindow},
      {VidlarkApp::kSettingsWindow, Qt::Key_F1, Qt::NoModifier, VidlarkApp::kHelpWindow},
      {VidlarkApp::kLowerThirdDesignWindow, Qt::Key_Comma, Qt::ControlModifier, VidlarkApp::kSettingsWindow},
  };
  for (const auto& [from, key, modifiers, opens] : cases) {
    // A fresh application for each case, so the target window is known to be unopened before the
    // key.
    TestApp test;
    QWidget* window = test.app.openWindow(from);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << from;
    ASSERT_EQ(test.app.windows().window(opens), nullptr);
    QTest::keyClick(window, key, modifiers);
    EXPECT_NE(test.app.windows().window(opens), nullptr) << from << " -> " << opens;
  }
}

TEST(VidlarkAppTest, TheCommandsDoWhatTheirMenuItemsSay) {
  TestApp test;
  test.app.showMainWindow();

  test.app.helpAction().trigger();
  QWidget* help = test.app.windows().window(VidlarkApp::kHelpWindow);
  ASSERT_NE(help, nullptr);
  // The second trigger reuses the one help window.
  test.app.helpAction().trigger();  // a second request brings the one help window forward
  EXPECT_EQ(test.app.windows().window(VidlarkApp::kHelpWindow), help);

  test.app.settingsAction().trigger();
  EXPECT_NE(test.app.windows().window(VidlarkApp::kSettingsWindow), nullptr);

  test.app.checkForUpdatesAction().trigger();
  ASSERT_NE(test.app.updaterController().dialog(), nullptr);
  EXPECT_TRUE(test.app.updaterController().dialog()->isVisible());

  test.app.donationAction().trigger();
  // The donation action hands the configured address to the faked opener.
  EXPECT_EQ(test.opened, std::vector<QUrl>{QUrl("https://donate.example.org/vidlark")});

  test.app.aboutAction().trigger();
  ASSERT_NE(test.app.aboutPanel(), nullptr);
  EXPECT_TRUE(test.app.aboutPanel()->isVisible());
}

// The address is trimmed and the scheme compared without regard to case; anything but https, or an
// https address without a valid host, leaves the action disabled and opens nothing.
TEST(VidlarkAppTest, TheDonationPageOpensOnlyForAnHttpsAddress) {
  const struct {
    QString address;
    bool opens;
  } cases[] = {
      {"https://donate.example.org/vidlark?campaign=app", true},
      {"HTTPS://Donate.Example.org/", true},
      {"  https://donate.example.org/  ", true},
      {"http://donate.example.org/vidlark", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.org", false},
      {"https://", false},
      {"https:///path-only", false},
      {"donate.example.org", false},
      {"https://exa mple.org/", false},
      {"", false},
  };
  for (const auto& [address, opens] : cases) {
    TestApp test(address);
    EXPECT_EQ(test.app.donationAction().isEnabled(), opens) << address.toStdString();
    test.app.openDonationPage();
    // When disabled, calling openDonationPage directly still opens nothing.
    EXPECT_EQ(test.opened.size(), opens ? 1u : 0u) << address.toStdString();
    if (opens) {
      EXPECT_EQ(test.opened[0].scheme(), "https");
      // Host compared in lowercase, as QUrl normalises hosts.
      EXPECT_EQ(test.opened[0].host(), "donate.example.org");
    }
  }
}

TEST(VidlarkAppTest, AltChoosesTheHiddenAboutPanelWhichComesBackWhereItWasLeft) {
  TestApp test;
  EXPECT_EQ(SecretAboutPanel::shared(), nullptr);
  // Alt passed as the held modifier chooses the hidden panel, a shared single instance.
  test.app.showAboutPanel(Qt::AltModifier);
  SecretAboutPanel* panel = SecretAboutPanel::shared();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(test.app.aboutPanel(), nullptr);  // the standard panel was not asked for
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The panel opens centred on the primary screen's available area, within 2 pixels.
  EXPECT_LE((panel->frameGeometry().center() - screen.center()).manhattanLength(), 2);

  panel->move(panel->pos() + QPoint(40, 30));
  const QPoint moved = panel->pos();
  panel->close();
  // Alt with Shift still counts as Alt; the same panel reopens where it was moved to.
  test.app.showAboutPanel(Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(SecretAboutPanel::shared(), panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->pos(), moved);

  // The standard panel while the hidden one is open leaves the hidden one as it is.
  test.app.showAboutPanel(Qt::NoModifier);
  ASSERT_NE(test.app.aboutPanel(), nullptr);
  EXPECT_TRUE(test.app.aboutPanel()->isVisible());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->pos(), moved);
  // The hidden panel is still the same shared instance afterwards.
  test.app.showAboutPanel(Qt::ControlModifier);
  EXPECT_EQ(SecretAboutPanel::shared(), panel);
}

TEST(VidlarkAppTest, AltHeldWhileTheItemIsChosenAlsoOpensTheHiddenPanel) {
  // held stays empty, so only the modifiers carried by the click can make the hidden panel open.
  TestApp test;  // the keyboard query sees no Alt, as when Alt goes down after the menu opened
  test.app.showMainWindow();
  QMenu* menu = test.app.mainWindow()->menuBar()->actions()[0]->menu();
  const auto choose = [&](Qt::KeyboardModifiers modifiers) {
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, modifiers, menu->actionGeometry(&test.app.aboutAction()).center());
  };
  choose(Qt::NoModifier);
  ASSERT_NE(test.app.aboutPanel(), nullptr);
  EXPECT_EQ(SecretAboutPanel::shared(), nullptr);
  test.app.aboutPanel()->close();

  choose(Qt::AltModifier);
  ASSERT_NE(SecretAboutPanel::shared(), nullptr);
  EXPECT_TRUE(SecretAboutPanel::shared()->isVisible());
  // The standard panel closed above is not shown again; the Alt click opened the hidden one
  // instead.
  EXPECT_FALSE(test.app.aboutPanel()->isVisible());
}

TEST(VidlarkAppTest, EscapeAndCtrlWCloseThePanelsAndTheSecondaryWindows) {
  const QList<QKeySequence> keys = {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
  for (const QKeySequence& key : keys) {
    TestApp test;
    test.app.showMainWindow();
    test.app.showAboutPanel(Qt::NoModifier);
    test.app.showAboutPanel(Qt::AltModifier);
    // Guarded pointers, because a panel or window may be deleted when closed by the key.
    const std::vector<QPointer<QWidget>> windows = {
        test.app.aboutPanel(), SecretAboutPanel::shared(), test.app.openWindow(VidlarkApp::kSettingsWindow),
        test.app.openWindow(VidlarkApp::kHelpWindow), test.app.openWindow(VidlarkApp::kLowerThirdDesignWindow)};
    for (const QPointer<QWidget>& window : windows) {
      ASSERT_NE(window, nullptr);
      window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << window->windowTitle().toStdString();
      QTest::keySequence(window, key);
      // A closed window may be either deleted or merely hidden; both count.
      EXPECT_TRUE(window.isNull() || !window->isVisible())
          << window->windowTitle().toStdString() << " " << key.toString().toStdString();
    }
    // The main window is no panel: the keys leave it open.
    QWidget* main = test.app.mainWindow();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keySequence(main, key);
    // The main window ignores both keys.
    EXPECT_TRUE(main->isVisible());
  }
}

TEST(SingleInstanceTest, ASecondLaunchIsRefusedAndAsksTheFirstToComeForward) {
  test::TempDir dir;
  std::unique_ptr<SingleInstance> first = SingleInstance::acquire(dir.path());
  ASSERT_NE(first, nullptr);
  QSignalSpy forward(first.get(), &SingleInstance::activationRequested);
  // A second acquire in the same directory fails and signals the holder to come forward.
  EXPECT_TRUE(SingleInstance::acquire(dir.path()) == nullptr);
  EXPECT_TRUE(test::waitUntil([&] { return forward.count() == 1; }));
  first.reset();
  // Once the first is gone, the next launch runs.
  EXPECT_TRUE(SingleInstance::acquire(dir.path()) != nullptr);
}

TEST(SingleInstanceTest, ALockLeftByAProcessThatDiedDoesNotKeepTheApplicationFromStarting) {
  test::TempDir dir;
  // A forked child takes the lock file and exits via _exit, which skips destructors, so the lock
  // file stays behind for a process that no longer exists.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Takes the lock and dies without releasing it, as a crash would.
    QLockFile lock(QString::fromStdString((dir.path() / "Vidlark.lock").string()));
    _exit(lock.tryLock(0) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The stale lock file must exist, or the test would not exercise the dead-owner case.
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "Vidlark.lock"));
  // acquire must succeed even though the lock file was left by the dead process.
  EXPECT_NE(SingleInstance::acquire(dir.path()), nullptr);
}

}  // namespace
}  // namespace vidlark
