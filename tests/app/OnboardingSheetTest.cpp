/*
 * Tests the first-run onboarding sheet. The app shows it over the main window whenever the stored
 * `hasSeenOnboarding` flag is missing. Each way of dismissing it stores the flag, and a stored
 * flag keeps it from appearing. A standalone `OnboardingSheet` is also checked for its text, badge
 * layout and default button.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include "app/OnboardingSheet.h"
#include "app/VidlarkApp.h"
#include "mainwindow/ContentView.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettingsKey.h"
#include "testing/media/TestCaptureDeviceProvider.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark {
namespace {

// Extension requests are accepted and dropped, so the app can start without a real system
// extension or any delegate callbacks.
class IdleBackend final : public sysext::SystemExtensionManager {
 public:
  void submitActivation(const QString&, sysext::ExtensionRequestDelegate&) override {}
  void submitDeactivation(const QString&, sysext::ExtensionRequestDelegate&) override {}
  void submitSetUp(const QString&, sysext::ExtensionRequestDelegate&) override {}
};

// Fields are positional in `VidlarkApp::Environment`. The URL handler reports success for every
// URL, and capture devices come from the test provider.
VidlarkApp::Environment environment() {
  return {std::make_unique<IdleBackend>(),
          [](const QUrl&) { return true; },
          QString(),
          nullptr,
          {},
          std::make_shared<media::TestCaptureDeviceProvider>(),
          std::nullopt};
}

QStringList texts(const QWidget& sheet) {
  QStringList all;
  for (const QLabel* label : sheet.findChildren<QLabel*>()) {
    all << label->text();
  }
  return all;
}

TEST(OnboardingSheetTest, EveryWayOfClosingTheSheetStoresThatItWasSeenAndClearingTheKeyBringsItBack) {
  const std::shared_ptr<settings::SettingsStore> standard = settings::SettingsStore::standard();
  VidlarkApp app(environment());
  app.showMainWindow();
  mainwindow::ContentView* window = app.mainWindow();
  ASSERT_NE(window, nullptr);

  const struct {
    const char* route;
    std::function<void(QDialog&, OnboardingSheet&)> dismiss;
  } routes[] = {
      {"Got It", [](QDialog&, OnboardingSheet& sheet) { sheet.gotItButton().click(); }},
      {"Return", [](QDialog& dialog, OnboardingSheet&) { QTest::keyClick(&dialog, Qt::Key_Return); }},
      {"Escape", [](QDialog& dialog, OnboardingSheet&) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
      {"close button", [](QDialog& dialog, OnboardingSheet&) { dialog.close(); }},
  };
  // Each route removes the flag at the end, so the next iteration expects the sheet to come back
  // over the same window without a relaunch.
  for (const auto& [route, dismiss] : routes) {
    // First run, or the key cleared since: the sheet is up over the main window.
    ASSERT_TRUE(test::waitUntil([&] { return window->onboardingSheet() != nullptr; })) << route;
    QDialog* dialog = window->onboardingSheet();
    EXPECT_EQ(dialog->parentWidget(), window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), "Welcome to Vidlark");
    auto* sheet = dialog->findChild<OnboardingSheet*>();
    ASSERT_NE(sheet, nullptr) << route;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << route;
    dismiss(*dialog, *sheet);
    // Dismissal can finish asynchronously, so the test waits for the sheet to disappear before
    // reading the stored flag.
    ASSERT_TRUE(test::waitUntil([&] { return window->onboardingSheet() == nullptr; })) << route;
    EXPECT_TRUE(standard->boolean(StandardDefaultsKey::hasSeenOnboarding)) << route;
    standard->remove(StandardDefaultsKey::hasSeenOnboarding);
  }
}

TEST(OnboardingSheetTest, ALaterLaunchShowsNoSheet) {
  settings::SettingsStore::standard()->setBool(StandardDefaultsKey::hasSeenOnboarding, true);
  VidlarkApp app(environment());
  app.showMainWindow();
  // Lets any queued showing of the sheet run before checking that none exists.
  QCoreApplication::processEvents();
  EXPECT_EQ(app.mainWindow()->onboardingSheet(), nullptr);
}

// The sheet takes its dismiss callback at construction. Its seven labels are the heading followed
// by a title and body for each of the three steps.
TEST(OnboardingSheetTest, TheHeadingTheThreeNumberedStepsAndTheDefaultButton) {
  int dismissed = 0;
  OnboardingSheet sheet([&] { ++dismissed; });
  sheet.adjustSize();
  EXPECT_EQ(sheet.width(), 420);
  const QStringList labels = texts(sheet);
  ASSERT_EQ(labels.size(), 7);
  EXPECT_EQ(labels[0], "Welcome to Vidlark");
  EXPECT_EQ(labels[1], "Approve the camera extension");
  EXPECT_TRUE(labels[2].contains("administrator password"));
  // Cancelling hides the banner: the way back is the feed bar or Settings, and nothing asks again on its own.
  EXPECT_TRUE(labels[2].contains("“Try Again” in the camera feed bar"));
  EXPECT_TRUE(labels[2].contains("“Set Up Camera Device…” in Settings → Advanced"));
  EXPECT_FALSE(labels[2].contains("banner"));
  EXPECT_FALSE(labels[2].contains("start the camera feed"));
  EXPECT_EQ(labels[3], "Add an image");
  EXPECT_EQ(labels[4],
            "Drag a photo into the well at the top of the sidebar, or use the + button. This is the overlay that "
            "appears in the corner of your video.");
  EXPECT_EQ(labels[5], "Select Vidlark as your camera");
  EXPECT_EQ(labels[6],
            "In Zoom (or any other app), open its camera/video settings and choose “Vidlark” from the list of "
            "cameras.");

  // The badges read 1, 2 and 3, each 24 across, level with the top of its step's title.
  sheet.layout()->activate();
  const QList<QLabel*> labelWidgets = sheet.findChildren<QLabel*>();
  QStringList badges;
  // Badges are the only children with an accessible name. The nth badge is paired with the title
  // label at index 1 + 2n, which relies on `findChildren` returning badges and labels in step
  // order.
  for (const QWidget* child : sheet.findChildren<QWidget*>()) {
    if (!child->accessibleName().isEmpty()) {
      const QLabel* title = labelWidgets[1 + 2 * badges.size()];
      badges << child->accessibleName();
      EXPECT_EQ(child->size(), QSize(24, 24));
      EXPECT_EQ(child->y(), title->y()) << title->text().toStdString();
    }
  }
  EXPECT_EQ(badges, (QStringList{"1", "2", "3"}));

  EXPECT_EQ(sheet.gotItButton().text(), "Got It");
  EXPECT_TRUE(sheet.gotItButton().isDefault());
  sheet.gotItButton().click();
  EXPECT_EQ(dismissed, 1);
}

}  // namespace
}  // namespace vidlark
