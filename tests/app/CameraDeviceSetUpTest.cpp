/*
 * Drives the camera device set-up end to end through the manager, its activation, the approval
 * banner and the advanced settings tab, over the Linux backend with faked system tools. A table of
 * scenarios resets the fake before each row, rebuilds every object with start, and presses the
 * entry controls in order. It then checks that status, failure reason, started unit, prompt count
 * and banner all agree. Two more tests cover pressing again while the prompt is held open, and a
 * saved set-up whose device is gone at launch.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/AdvancedSettingsTab.h"
#include "app/ExtensionManager.h"
#include "app/ExtensionManagerActivation.h"
#include "app/ShellTexts.h"
#include "mainwindow/ApprovalBanner.h"
#include "platform/sysext/LinuxSystemExtensionManager.h"
#include "platform/sysext/SystemExtensionTexts.h"
#include "tests/platform/sysext/FakeSystemTools.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark {
namespace {

using sysext::SystemExtensionTexts;

// The whole set-up as the user drives it, over the Linux backend with fake pkexec, systemctl and sysfs: every entry
// point is the control the user presses (the first launch's activation and the feed bar's Try Again both call
// activate, which their own tests show).
class CameraDeviceSetUpTest : public ::testing::Test {
 protected:
  enum class Entry { firstPrompt, settings, tryAgain };
  enum Arrange { none, deviceThere, noPkexec, noHelper };

  // Old objects go in reverse order of dependence: the tab, the banner and the activation hold
  // references to the manager, and the banner also to the activation, so they must be gone before
  // the manager is replaced.
  void start() {
    settings_.reset();
    banner_.reset();
    activation_.reset();
    manager_.reset();
    // The new backend reads the fake's configuration here, so any change a row makes to it must
    // come before start.
    manager_ = std::make_unique<ExtensionManager>(
        std::make_unique<sysext::LinuxSystemExtensionManager>(fake_.configuration()));
    manager_->setShowSetUpSettings([this] { ++settingsShown_; });
    activation_ = std::make_unique<ExtensionManagerActivation>(*manager_, std::nullopt);
    banner_ = std::make_unique<mainwindow::ApprovalBanner>(*activation_);
    settings_ = std::make_unique<AdvancedSettingsTab>(*manager_, fake_.root(), "/usr");
  }

  void press(Entry entry) {
    // The first prompt and Try Again use the same call; only Settings goes through its own button.
    switch (entry) {
      case Entry::firstPrompt:
      case Entry::tryAgain:
        activation_->activate();
        break;
      case Entry::settings:
        settings_->setUpDeviceButton().click();
        break;
    }
  }

  // Until the request has ended.
  bool settled() {
    // Waits up to ten seconds until no approval is awaited and the status has moved on from
    // "Activation requested…", because the faked tools answer later.
    return test::waitUntil(
        [&] { return !manager_->isAwaitingApproval() && manager_->statusText() != "Activation requested…"; },
        std::chrono::seconds(10));
  }

  bool unitStarted() const {
    // A started unit needs both the unit file on disk and the user-level enable --now call in the
    // systemctl log.
    return QFile::exists(fake_.unitPath()) &&
           fake_.logLines("systemctl").contains("--user enable --now com.wexton.Vidlark.CameraExtension.service");
  }

  sysext::testing::FakeSystemTools fake_;
  std::unique_ptr<ExtensionManager> manager_;
  std::unique_ptr<ExtensionManagerActivation> activation_;
  std::unique_ptr<mainwindow::ApprovalBanner> banner_;
  std::unique_ptr<AdvancedSettingsTab> settings_;
  int settingsShown_ = 0;
};

TEST_F(CameraDeviceSetUpTest, EveryEntryPointCompletesTheApprovedActivationAndReportsFailuresAlike) {
  const QString dismissed = SystemExtensionTexts::approvalDismissed();
  const QString moduleMissing = SystemExtensionTexts::moduleMissing();
  struct Step {
    int pkexecExit;
    Entry entry;
  };
  // pkexec exit 0 approves, 126 reads as a dismissed prompt and 2 as a missing module. prompts
  // counts pkexec log lines, so rows that stop before pkexec runs expect none. With the device
  // already there, the first-launch path reports "Request completed" while Settings reports that
  // it is already set up.
  const struct {
    const char* name;
    Arrange arrange;
    std::vector<Step> steps;
    QString status;
    std::optional<QString> reason;
    bool unit;
    int prompts;
  } rows[] = {
      {"first prompt approved", none, {{0, Entry::firstPrompt}}, "Request completed", std::nullopt, true, 1},
      {"first prompt cancelled",
       none,
       {{126, Entry::firstPrompt}},
       "Request failed: " + dismissed,
       dismissed,
       false,
       1},
      {"first prompt failed",
       none,
       {{2, Entry::firstPrompt}},
       "Request failed: " + moduleMissing,
       moduleMissing,
       false,
       1},
      {"cancelled, then approved from Settings",
       none,
       {{126, Entry::firstPrompt}, {0, Entry::settings}},
       "Request completed",
       std::nullopt,
       true,
       2},
      {"cancelled, then approved from Try Again",
       none,
       {{126, Entry::firstPrompt}, {0, Entry::tryAgain}},
       "Request completed",
       std::nullopt,
       true,
       2},
      {"cancelled again from Settings",
       none,
       {{126, Entry::firstPrompt}, {126, Entry::settings}},
       "Request failed: " + dismissed,
       dismissed,
       false,
       2},
      {"failed again from Settings",
       none,
       {{2, Entry::firstPrompt}, {2, Entry::settings}},
       "Request failed: " + moduleMissing,
       moduleMissing,
       false,
       2},
      {"device already there, Settings",
       deviceThere,
       {{0, Entry::settings}},
       "The Vidlark camera device is already set up",
       std::nullopt,
       true,
       0},
      {"device already there, first launch",
       deviceThere,
       {{0, Entry::firstPrompt}},
       "Request completed",
       std::nullopt,
       true,
       0},
      {"pkexec missing, Settings",
       noPkexec,
       {{0, Entry::settings}},
       "Request failed: " + SystemExtensionTexts::pkexecMissing(),
       SystemExtensionTexts::pkexecMissing(),
       false,
       0},
      {"helper missing, Try Again",
       noHelper,
       {{0, Entry::tryAgain}},
       "Request failed: " + SystemExtensionTexts::helperMissing(fake_.root() + "/no-helper"),
       SystemExtensionTexts::helperMissing(fake_.root() + "/no-helper"),
       false,
       0},
  };
  // Each row starts from the untouched configuration, or a row that points pkexec or the helper at
  // a missing path would carry over into later rows.
  const sysext::LinuxExtensionConfiguration original = fake_.configuration();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Devices, the unit file and both tool logs are cleared, so the counts and checks reflect this
    // row alone.
    fake_.removeDevices();
    QFile::remove(fake_.unitPath());
    QFile::remove(fake_.root() + "/pkexec.log");
    QFile::remove(fake_.root() + "/systemctl.log");
    fake_.configuration() = original;
    switch (row.arrange) {
      case none:
        break;
      case deviceThere:
        fake_.addDevice("video2", "Vidlark");
        break;
      case noPkexec:
        fake_.configuration().pkexecPath = fake_.root() + "/no-pkexec";
        break;
      case noHelper:
        fake_.configuration().deviceHelperPath = fake_.root() + "/no-helper";
        break;
    }
    start();
    for (const Step& step : row.steps) {
      fake_.setPkexecExit(step.pkexecExit);
      press(step.entry);
      // Each press must settle before the next exit code is set; otherwise the next press could
      // meet the first request still running.
      ASSERT_TRUE(settled());
    }
    EXPECT_EQ(manager_->statusText(), row.status);
    EXPECT_EQ(settings_->statusLine().text(), row.status);
    EXPECT_EQ(manager_->failureReason(), row.reason);
    EXPECT_EQ(activation_->failureReason(), row.reason);  // the feed bar's line
    EXPECT_EQ(unitStarted(), row.unit);
    EXPECT_EQ(fake_.logLines("pkexec").size(), row.prompts);
    // Once the request has ended the banner is hidden in every row, whether it succeeded or
    // failed.
    EXPECT_TRUE(banner_->isHidden());
  }
}

TEST_F(CameraDeviceSetUpTest, TheBannersButtonWhileThePromptIsUpPointsAtItAndTheApprovalStillCompletes) {
  start();
  // holdPrompt keeps the fake pkexec from answering, so the request stays in awaiting approval
  // while the buttons are pressed.
  fake_.holdPrompt(true);
  activation_->activate();
  ASSERT_TRUE(test::waitUntil([&] { return manager_->isAwaitingApproval(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(banner_->isHidden());
  // The banner's button shows Settings and puts the already-open note on the tab's status line
  // instead of starting a new request.
  banner_->setUpButton()->click();
  EXPECT_EQ(settingsShown_, 1);
  EXPECT_EQ(settings_->statusLine().text(), ShellTexts::approvalPromptAlreadyOpen());
  settings_->setUpDeviceButton().click();  // the same from Settings: no second prompt queues up
  EXPECT_EQ(settingsShown_, 2);
  fake_.holdPrompt(false);
  ASSERT_TRUE(settled());
  EXPECT_EQ(manager_->statusText(), "Request completed");
  EXPECT_EQ(manager_->failureReason(), std::nullopt);
  EXPECT_TRUE(unitStarted());
  // The log shows a single pkexec run despite the two presses made while the prompt was held.
  EXPECT_EQ(fake_.logLines("pkexec").size(), 1);
  EXPECT_TRUE(banner_->isHidden());
}

TEST_F(CameraDeviceSetUpTest, AtLaunchAnApprovedSetUpWithoutItsDeviceIsShownWithItsTryAgain) {
  // saveSetUp records an approved set-up with no device present, so the activation reports the
  // missing device as soon as it is built.
  fake_.saveSetUp();
  start();
  EXPECT_EQ(activation_->failureReason(), SystemExtensionTexts::approvedDeviceMissing());
  fake_.setPkexecExit(0);
  activation_->activate();  // Try Again
  ASSERT_TRUE(settled());
  EXPECT_EQ(manager_->statusText(), "Request completed");
  EXPECT_EQ(activation_->failureReason(), std::nullopt);
}

}  // namespace
}  // namespace vidlark
