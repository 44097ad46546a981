/*
 * Drives LinuxSystemExtensionManager against FakeSystemTools and checks three things: the exact
 * sequence of delegate reports, the pkexec and systemctl calls that were logged, and the unit file
 * left behind. Each request is submitted, and the test then waits until the delegate's last event
 * is a finish or a failure. No report may arrive before the submit call returns. The cases cover
 * finding the device, polkit and helper outcomes, checks on the program path, replacing another
 * installed copy, deactivation, and two queued requests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "platform/sysext/LinuxSystemExtensionManager.h"
#include "platform/sysext/SystemExtensionTexts.h"
#include "tests/platform/sysext/FakeSystemTools.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::sysext {
namespace {

// Records everything the backend reports, in order.
class RecordingDelegate : public ExtensionRequestDelegate {
 public:
  // Records the question and returns answer, which a test may set beforehand; it defaults to
  // replace.
  ReplacementAction actionForReplacingExtension(const ExtensionProperties&, const ExtensionProperties&) override {
    events.push_back("replace?");
    return answer;
  }
  void requestNeedsUserApproval() override { events.push_back("approval"); }
  void requestDidFinishWithResult(int result) override { events.push_back("finished " + QString::number(result)); }
  void requestDidFailWithError(const QString& text) override { events.push_back("failed: " + text); }
  // True only once the last event is a finish or a failure; waitUntil polls this.
  bool ended() const {
    return !events.empty() && (events.back().startsWith("finished") || events.back().startsWith("failed"));
  }

  std::vector<QString> events;
  ReplacementAction answer = ReplacementAction::replace;
};

class LinuxBackendTest : public ::testing::Test {
 protected:
  enum class Kind { activation, setUp, deactivation };

  // Builds a new manager from the fake's current configuration on every call, so edits to
  // configuration_ between runs take effect; the identifier is always the same.
  std::vector<QString> run(Kind kind, RecordingDelegate& delegate) {
    LinuxSystemExtensionManager manager(fake_.configuration());
    const QString identifier = "com.wexton.Vidlark.CameraExtension";
    switch (kind) {
      case Kind::activation:
        manager.submitActivation(identifier, delegate);
        break;
      case Kind::setUp:
        manager.submitSetUp(identifier, delegate);
        break;
      case Kind::deactivation:
        manager.submitDeactivation(identifier, delegate);
        break;
    }
    // Checked as soon as the submit call returns: any event already recorded would mean the
    // delegate was called during submission.
    EXPECT_TRUE(delegate.events.empty()) << "reports must come later than the submission";
    // Ten-second limit; on timeout this records a failure and still returns the events so far.
    EXPECT_TRUE(test::waitUntil([&] { return delegate.ended(); }, std::chrono::seconds(10)));
    return delegate.events;
  }
  std::vector<QString> run(bool activation, RecordingDelegate& delegate) {
    return run(activation ? Kind::activation : Kind::deactivation, delegate);
  }

  QString unitPath() const { return fake_.unitPath(); }
  QStringList logLines(const QString& name) const { return fake_.logLines(name); }

  testing::FakeSystemTools fake_;
  // Both references point into fake_, which is declared, and so built, before them.
  const QString& root_ = fake_.root();
  LinuxExtensionConfiguration& configuration_ = fake_.configuration();
};

TEST_F(LinuxBackendTest, ExistingDeviceInstallsAndStartsTheUnitWithoutAPrompt) {
  fake_.addDevice("video3", "Vidlark");
  RecordingDelegate delegate;
  // A device named exactly Vidlark is already there, so no approval and no pkexec call are needed.
  EXPECT_EQ(run(true, delegate), (std::vector<QString>{"finished 0"}));
  EXPECT_TRUE(logLines("pkexec").isEmpty());
  EXPECT_EQ(logLines("systemctl"),
            (QStringList{"--user daemon-reload", "--user enable --now com.wexton.Vidlark.CameraExtension.service"}));
  const QString unit = testing::FakeSystemTools::readFile(unitPath());
  EXPECT_TRUE(unit.contains("ExecStart=\"/bin/true\"\n")) << unit.toStdString();
}

TEST_F(LinuxBackendTest, MissingDeviceAsksForApprovalThroughTheFixedHelper) {
  fake_.addDevice("video0", "Vidlark Pro");  // not ours: the label must match exactly
  RecordingDelegate delegate;
  // With no matching device, approval is reported before the helper runs, and pkexec gets the
  // helper path as its only argument.
  EXPECT_EQ(run(true, delegate), (std::vector<QString>{"approval", "finished 0"}));
  EXPECT_EQ(logLines("pkexec"), QStringList{configuration_.deviceHelperPath});
  EXPECT_TRUE(QFile::exists(unitPath()));
}

TEST_F(LinuxBackendTest, HelperOutcomesMapToResultsAndFailures) {
  struct Case {
    int exitCode;
    QString last;
    bool unitInstalled;  // the set-up is saved for the next boot, where the extension must be ready
  };
  // Helper exit codes: 126 is dismissed; 127 with no pkexec message is not authorized; 2 is module
  // missing; 3 finishes with result 1; 4 fails but still installs the unit; 9 is a set-up failure
  // with empty detail, because the fake prints nothing.
  for (const Case& c : {Case{126, "failed: " + SystemExtensionTexts::approvalDismissed(), false},
                        Case{127, "failed: " + SystemExtensionTexts::notAuthorized(), false},
                        Case{2, "failed: " + SystemExtensionTexts::moduleMissing(), false}, Case{3, "finished 1", true},
                        Case{4, "failed: " + SystemExtensionTexts::loadedByAnotherProgram(), true},
                        Case{9, "failed: " + SystemExtensionTexts::deviceSetupFailed(""), false}}) {
    // The unit is removed before each case, so unitInstalled reflects only that case's run.
    QFile::remove(unitPath());
    fake_.setPkexecExit(c.exitCode);
    RecordingDelegate delegate;
    const auto events = run(true, delegate);
    ASSERT_EQ(events.size(), 2u) << c.exitCode;
    EXPECT_EQ(events[0], "approval");
    EXPECT_EQ(events[1], c.last) << c.exitCode;
    EXPECT_EQ(QFile::exists(unitPath()), c.unitInstalled) << c.exitCode;
  }
}

TEST_F(LinuxBackendTest, PolkitsOwnFailuresAreToldApartByItsMessage) {
  struct Case {
    const char* message;
    QString last;
  };
  // All three exit with 127; only the stderr text tells an absent agent, an unreachable polkit and
  // a plain refusal apart.
  for (const Case& c :
       {Case{"Error executing command as another user: No authentication agent found.",
             SystemExtensionTexts::noAuthenticationAgent()},
        Case{"Error getting authority: Error initializing authority: Could not connect: No such file or directory",
             SystemExtensionTexts::polkitNotRunning()},
        Case{"Error executing command as another user: Not authorized", SystemExtensionTexts::notAuthorized()}}) {
    fake_.setPkexecExit(127);
    fake_.setPkexecMessage(QString::fromUtf8(c.message));
    RecordingDelegate delegate;
    EXPECT_EQ(run(true, delegate), (std::vector<QString>{"approval", "failed: " + c.last})) << c.message;
  }
}

TEST_F(LinuxBackendTest, AMissingPkexecOrHelperIsNamedWithoutAPrompt) {
  const QString helper = configuration_.deviceHelperPath;
  const struct {
    QString pkexec;
    QString helper;
    QString last;
  } cases[] = {
      {root_ + "/no-pkexec", helper, SystemExtensionTexts::pkexecMissing()},
      {configuration_.pkexecPath, root_ + "/no-helper", SystemExtensionTexts::helperMissing(root_ + "/no-helper")},
  };
  // Each case breaks exactly one of the two paths, and both activation and set-up must fail on it
  // with no approval event.
  for (const auto& c : cases) {
    configuration_.pkexecPath = c.pkexec;
    configuration_.deviceHelperPath = c.helper;
    for (const Kind kind : {Kind::activation, Kind::setUp}) {
      RecordingDelegate delegate;
      EXPECT_EQ(run(kind, delegate), (std::vector<QString>{"failed: " + c.last}));
    }
  }
  // Neither case ever reaches the fake pkexec, not even the one whose pkexec exists.
  EXPECT_TRUE(logLines("pkexec").isEmpty());
}

TEST_F(LinuxBackendTest, ASetUpRequestSaysWhenTheDeviceIsAlreadyThereAndOtherwiseActivates) {
  RecordingDelegate first;
  // There is no device at first, so set-up asks for approval and the fake helper creates video7.
  EXPECT_EQ(run(Kind::setUp, first), (std::vector<QString>{"approval", "finished 0"}));
  EXPECT_EQ(logLines("pkexec").size(), 1);
  EXPECT_TRUE(QFile::exists(unitPath()));

  QFile::remove(unitPath());
  RecordingDelegate again;  // the device is there now: nothing to approve, but the unit is seen to
  // The second run finds video7 and finishes with result 2 without calling pkexec, yet it still
  // writes the unit again.
  EXPECT_EQ(run(Kind::setUp, again), (std::vector<QString>{"finished 2"}));
  EXPECT_EQ(logLines("pkexec").size(), 1);
  EXPECT_TRUE(QFile::exists(unitPath()));
}

TEST_F(LinuxBackendTest, AnApprovedSetUpWhoseDeviceIsMissingIsAProblemAtLaunch) {
  LinuxSystemExtensionManager manager(configuration_);
  // The answer is worked out on each call, so saving the set-up and adding a device change it on
  // the same manager.
  EXPECT_EQ(manager.approvedSetUpProblem(), std::nullopt);  // never set up: the first activation asks
  fake_.saveSetUp();
  // A saved set-up with no Vidlark device is reported as a problem.
  EXPECT_EQ(manager.approvedSetUpProblem(), SystemExtensionTexts::approvedDeviceMissing());
  fake_.addDevice("video2", "Vidlark");
  EXPECT_EQ(manager.approvedSetUpProblem(), std::nullopt);
}

TEST_F(LinuxBackendTest, AProgramOthersCouldReplaceIsStartedUntilLogOutOnly) {
  // A folder its group may write to, like a build tree under /tmp, which anyone may write to.
  const QString shared = root_ + "/shared";
  QDir().mkpath(shared);
  // Mode 0770: the group may write here.
  QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::WriteGroup | QFile::ExeGroup);
  configuration_.extensionExecutable = shared + "/com.wexton.Vidlark.CameraExtension";
  QFile::copy("/bin/true", configuration_.extensionExecutable);
  fake_.addDevice("video3", "Vidlark");
  LinuxSystemExtensionManager manager(configuration_);
  // False for a program in a folder others could write to.
  EXPECT_FALSE(manager.startsExtensionAtLogin());
  RecordingDelegate delegate;
  EXPECT_EQ(run(true, delegate), (std::vector<QString>{"finished 0"}));
  // An enabling left by an earlier copy is taken back.
  EXPECT_EQ(logLines("systemctl"),
            (QStringList{"--user daemon-reload", "--user disable com.wexton.Vidlark.CameraExtension.service",
                         "--user start com.wexton.Vidlark.CameraExtension.service"}));
}

TEST_F(LinuxBackendTest, AProgramPathNoUnitCanHoldIsRefusedBeforeAnythingIsWritten) {
  // Had it been written, the newline would have given the unit an extra ExecStartPre line.
  configuration_.extensionExecutable = "/opt/vidlark\nExecStartPre=/bin/evil/extension";
  fake_.addDevice("video3", "Vidlark");
  RecordingDelegate delegate;
  EXPECT_EQ(run(true, delegate),
            (std::vector<QString>{
                "failed: " + SystemExtensionTexts::cannotWriteUnit(SystemExtensionTexts::unsafeExecutablePath())}));
  // The refusal comes before the unit is written and before any systemctl call.
  EXPECT_FALSE(QFile::exists(unitPath()));
  EXPECT_TRUE(logLines("systemctl").isEmpty());
}

TEST_F(LinuxBackendTest, AnotherInstalledCopyIsReplacedOnlyWhenTheDelegateSaysSo) {
  fake_.addDevice("video3", "Vidlark");
  // This unit's ExecStart differs from the configured program, so it counts as another copy.
  testing::FakeSystemTools::writeFile(unitPath(), "[Service]\nExecStart=/old/extension\n");
  RecordingDelegate keep;
  keep.answer = ReplacementAction::cancel;
  EXPECT_EQ(run(true, keep),
            (std::vector<QString>{"replace?", "failed: " + SystemExtensionTexts::replacementCancelled()}));
  // After a cancel, the old unit remains byte for byte.
  EXPECT_EQ(testing::FakeSystemTools::readFile(unitPath()), "[Service]\nExecStart=/old/extension\n");

  RecordingDelegate replace;
  EXPECT_EQ(run(true, replace), (std::vector<QString>{"replace?", "finished 0"}));
  EXPECT_TRUE(testing::FakeSystemTools::readFile(unitPath()).contains("/bin/true"));

  RecordingDelegate again;  // the same copy: no question
  EXPECT_EQ(run(true, again), (std::vector<QString>{"finished 0"}));
}

TEST_F(LinuxBackendTest, ServiceManagerFailureIsReportedWithItsText) {
  fake_.addDevice("video3", "Vidlark");
  // Every systemctl call now fails, and the stderr text becomes the detail of the failure.
  fake_.setSystemctlExit(1);
  RecordingDelegate delegate;
  EXPECT_EQ(run(true, delegate),
            (std::vector<QString>{"failed: " + SystemExtensionTexts::serviceFailed("Failed to connect to bus")}));
}

TEST_F(LinuxBackendTest, DeactivationStopsAndRemovesTheUnit) {
  RecordingDelegate missing;
  // With no unit file, deactivation fails as not installed.
  EXPECT_EQ(run(false, missing), (std::vector<QString>{"failed: " + SystemExtensionTexts::notInstalled()}));

  // Any file at the unit path counts as installed; its content is never checked.
  testing::FakeSystemTools::writeFile(unitPath(), "x");
  RecordingDelegate delegate;
  EXPECT_EQ(run(false, delegate), (std::vector<QString>{"finished 0"}));
  EXPECT_FALSE(QFile::exists(unitPath()));
  EXPECT_EQ(logLines("systemctl"),
            (QStringList{"--user disable --now com.wexton.Vidlark.CameraExtension.service", "--user daemon-reload"}));
  EXPECT_TRUE(logLines("pkexec").isEmpty()) << "nothing saved, nothing to remove";
}

TEST_F(LinuxBackendTest, DeactivationRemovesTheSavedSetUpThroughTheSecondFixedHelper) {
  const struct {
    bool unit;
    int pkexecExit;
    QString last;
    bool savedAfter;
  } cases[] = {
      {true, 0, "finished 0", false},
      {false, 0, "finished 0", false},  // the unit went earlier: the saved set-up still goes
      {true, 126, "failed: " + SystemExtensionTexts::removalNotApproved(), true},
      {true, 1, "failed: " + SystemExtensionTexts::removalFailed(""), true},
  };
  for (const auto& c : cases) {
    // Each case starts with a saved set-up. The unit must be gone afterwards in every case, even
    // when removing the saved set-up fails.
    fake_.saveSetUp();
    if (c.unit) {
      testing::FakeSystemTools::writeFile(unitPath(), "x");
    }
    fake_.setPkexecExit(c.pkexecExit);
    RecordingDelegate delegate;
    EXPECT_EQ(run(false, delegate), (std::vector<QString>{c.last})) << c.pkexecExit;
    // The remover path is the last pkexec call in every case.
    EXPECT_EQ(logLines("pkexec").last(), configuration_.deviceRemoverPath);
    EXPECT_EQ(fake_.isSetUpSaved(), c.savedAfter) << c.pkexecExit;
    EXPECT_FALSE(QFile::exists(unitPath()));
  }

  fake_.saveSetUp();
  // A missing remover is named in the failure.
  configuration_.deviceRemoverPath = root_ + "/no-remover";
  RecordingDelegate noHelper;
  EXPECT_EQ(run(false, noHelper),
            (std::vector<QString>{"failed: " + SystemExtensionTexts::helperMissing(root_ + "/no-remover")}));
}

// Both requests go to one manager before either ends. They run in order, so the deactivation finds
// and removes the unit the activation installed.
TEST_F(LinuxBackendTest, RequestsRunOneAfterAnotherAndEachReports) {
  fake_.addDevice("video3", "Vidlark");
  LinuxSystemExtensionManager manager(configuration_);
  RecordingDelegate first;
  RecordingDelegate second;
  manager.submitActivation("com.wexton.Vidlark.CameraExtension", first);
  manager.submitDeactivation("com.wexton.Vidlark.CameraExtension", second);
  ASSERT_TRUE(test::waitUntil([&] { return first.ended() && second.ended(); }, std::chrono::seconds(10)));
  EXPECT_EQ(first.events, (std::vector<QString>{"finished 0"}));
  EXPECT_EQ(second.events, (std::vector<QString>{"finished 0"}));
  EXPECT_FALSE(QFile::exists(unitPath()));
}

}  // namespace
}  // namespace vidlark::sysext
