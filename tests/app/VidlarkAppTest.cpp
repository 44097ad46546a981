#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

#include "app/ExtensionManager.h"
#include "app/SingleInstance.h"
#include "app/VidlarkApp.h"
#include "mainwindow/ApprovalBanner.h"
#include "mainwindow/ContentView.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

class CountingBackend final : public sysext::SystemExtensionManager {
 public:
  explicit CountingBackend(int& activations) : activations_(activations) {}
  void submitActivation(const QString&, sysext::ExtensionRequestDelegate& delegate) override {
    ++activations_;
    lastDelegate = &delegate;
  }
  void submitDeactivation(const QString&, sysext::ExtensionRequestDelegate&) override {}
  void openApprovalPrompt() override {}
  sysext::ExtensionRequestDelegate* lastDelegate = nullptr;

 private:
  int& activations_;
};

TEST(VidlarkAppTest, TheFirstAppearanceActivatesTheExtensionOnceAndLaterLaunchesNever) {
  int activations = 0;
  {
    VidlarkApp first(std::make_unique<CountingBackend>(activations));
    EXPECT_EQ(activations, 0);  // nothing runs before the window comes on screen
    first.showMainWindow();
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(settings::SettingsStore::standard()->boolean("hasAttemptedInitialActivation"));
    EXPECT_EQ(first.mainWindow().windowTitle(), "Vidlark");
    EXPECT_GE(first.mainWindow().minimumWidth(), 820);
    EXPECT_GE(first.mainWindow().minimumHeight(), 560);
    // Coming on screen again runs the start-up steps again, but not the activation.
    first.mainWindow().hide();
    first.mainWindow().show();
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(first.mainWindow().performanceMonitor().isSampling());
  }
  VidlarkApp second(std::make_unique<CountingBackend>(activations));
  second.showMainWindow();
  EXPECT_EQ(activations, 1);
}

TEST(VidlarkAppTest, TheBannerFollowsTheExtensionManagersApprovalState) {
  int activations = 0;
  auto backend = std::make_unique<CountingBackend>(activations);
  CountingBackend* fake = backend.get();
  VidlarkApp app(std::move(backend));
  app.showMainWindow();
  ASSERT_NE(fake->lastDelegate, nullptr);
  mainwindow::ApprovalBanner& banner = app.mainWindow().approvalBanner();
  EXPECT_FALSE(banner.isVisible());
  fake->lastDelegate->requestNeedsUserApproval();
  EXPECT_TRUE(banner.isVisible());
  fake->lastDelegate->requestDidFinishWithResult(0);
  EXPECT_FALSE(banner.isVisible());
}

TEST(SingleInstanceTest, ASecondLaunchIsRefusedAndAsksTheFirstToComeForward) {
  test::TempDir dir;
  std::unique_ptr<SingleInstance> first = SingleInstance::acquire(dir.path());
  ASSERT_NE(first, nullptr);
  QSignalSpy forward(first.get(), &SingleInstance::activationRequested);
  EXPECT_TRUE(SingleInstance::acquire(dir.path()) == nullptr);
  EXPECT_TRUE(test::waitUntil([&] { return forward.count() == 1; }));
  first.reset();
  // Once the first is gone, the next launch runs.
  EXPECT_TRUE(SingleInstance::acquire(dir.path()) != nullptr);
}

}  // namespace
}  // namespace vidlark
