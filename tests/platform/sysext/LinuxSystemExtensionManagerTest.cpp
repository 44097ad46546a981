#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "platform/sysext/LinuxSystemExtensionManager.h"
#include "platform/sysext/SystemExtensionTexts.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

namespace vidlark::sysext {
namespace {

QString readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

// Records everything the backend reports, in order.
class RecordingDelegate : public ExtensionRequestDelegate {
 public:
  ReplacementAction actionForReplacingExtension(const ExtensionProperties&, const ExtensionProperties&) override {
    events.push_back("replace?");
    return answer;
  }
  void requestNeedsUserApproval() override { events.push_back("approval"); }
  void requestDidFinishWithResult(int result) override { events.push_back("finished " + QString::number(result)); }
  void requestDidFailWithError(const QString& text) override { events.push_back("failed: " + text); }
  bool ended() const {
    return !events.empty() && (events.back().startsWith("finished") || events.back().startsWith("failed"));
  }

  std::vector<QString> events;
  ReplacementAction answer = ReplacementAction::replace;
};

// Fake pkexec and systemctl scripts that log their arguments; the fake helper "loads" the device by creating a
// sysfs entry. Their exit codes come from files the test writes.
class LinuxBackendTest : public ::testing::Test {
 protected:
  LinuxBackendTest() : root_(QString::fromStdString(dir_.path().string())) {
    writeScript("pkexec",
                "echo \"$@\" >> \"$ROOT/pkexec.log\"\n"
                "while [ -e \"$ROOT/pkexec.hold\" ]; do sleep 0.02; done\n"
                "cat \"$ROOT/pkexec.stderr\" >&2 2>/dev/null\n"
                "code=$(cat \"$ROOT/pkexec.exit\" 2>/dev/null || echo 0)\n"
                "if [ \"$code\" = 0 ]; then mkdir -p \"$ROOT/sys/class/video4linux/video7\";"
                " echo Vidlark > \"$ROOT/sys/class/video4linux/video7/name\"; fi\n"
                "exit $code\n");
    writeScript("systemctl",
                "echo \"$@\" >> \"$ROOT/systemctl.log\"\n"
                "code=$(cat \"$ROOT/systemctl.exit\" 2>/dev/null || echo 0)\n"
                "if [ \"$code\" != 0 ]; then echo 'Failed to connect to bus' >&2; fi\n"
                "exit $code\n");
    QDir().mkpath(root_ + "/sys/class/video4linux");
    configuration_.pkexecPath = root_ + "/pkexec";
    configuration_.systemctlPath = root_ + "/systemctl";
    configuration_.deviceHelperPath = root_ + "/vidlark-camera-device-setup";
    writeFile(configuration_.deviceHelperPath, "#!/bin/sh\n");
    configuration_.sysfsRoot = root_ + "/sys";
    configuration_.unitDirectory = root_ + "/units";
    configuration_.unitName = "com.wexton.Vidlark.CameraExtension.service";
    configuration_.extensionExecutable = "/opt/Vid lark/100%/com.wexton.Vidlark.CameraExtension";
  }

  void writeScript(const QString& name, const QString& body) {
    const QString path = root_ + "/" + name;
    writeFile(path, "#!/bin/sh\nROOT='" + root_ + "'\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void addDevice(const QString& node, const QString& label) {
    writeFile(root_ + "/sys/class/video4linux/" + node + "/name", label + "\n");
  }

  QString unitPath() const { return configuration_.unitDirectory + "/" + configuration_.unitName; }

  std::vector<QString> run(bool activation, RecordingDelegate& delegate) {
    LinuxSystemExtensionManager manager(configuration_);
    if (activation) {
      manager.submitActivation("com.wexton.Vidlark.CameraExtension", delegate);
    } else {
      manager.submitDeactivation("com.wexton.Vidlark.CameraExtension", delegate);
    }
    EXPECT_TRUE(delegate.events.empty()) << "reports must come later than the submission";
    EXPECT_TRUE(test::waitUntil([&] { return delegate.ended(); }, std::chrono::seconds(10)));
    return delegate.events;
  }

  QStringList logLines(const QString& name) const {
    return readFile(root_ + "/" + name + ".log").split('\n', Qt::SkipEmptyParts);
  }

  test::TempDir dir_;
  QString root_;
  LinuxExtensionConfiguration configuration_;
};

TEST_F(LinuxBackendTest, ExistingDeviceInstallsAndStartsTheUnitWithoutAPrompt) {
  addDevice("video3", "Vidlark");
  RecordingDelegate delegate;
  EXPECT_EQ(run(true, delegate), (std::vector<QString>{"finished 0"}));
  EXPECT_TRUE(logLines("pkexec").isEmpty());
  EXPECT_EQ(logLines("systemctl"),
            (QStringList{"--user daemon-reload", "--user enable --now com.wexton.Vidlark.CameraExtension.service"}));
  const QString unit = readFile(unitPath());
  EXPECT_TRUE(unit.contains("ExecStart=\"/opt/Vid lark/100%%/com.wexton.Vidlark.CameraExtension\"\n"))
      << unit.toStdString();
}

TEST_F(LinuxBackendTest, MissingDeviceAsksForApprovalThroughTheFixedHelper) {
  addDevice("video0", "Vidlark Pro");  // not ours: the label must match exactly
  RecordingDelegate delegate;
  EXPECT_EQ(run(true, delegate), (std::vector<QString>{"approval", "finished 0"}));
  EXPECT_EQ(logLines("pkexec"), QStringList{configuration_.deviceHelperPath});
  EXPECT_TRUE(QFile::exists(unitPath()));
}

TEST_F(LinuxBackendTest, HelperOutcomesMapToResultsAndFailures) {
  struct Case {
    int exitCode;
    QString last;
  };
  for (const Case& c : {Case{126, "failed: " + SystemExtensionTexts::approvalDismissed()},
                        Case{127, "failed: " + SystemExtensionTexts::notAuthorized()},
                        Case{2, "failed: " + SystemExtensionTexts::moduleMissing()}, Case{3, "finished 1"},
                        Case{9, "failed: " + SystemExtensionTexts::deviceSetupFailed("")}}) {
    writeFile(root_ + "/pkexec.exit", QString::number(c.exitCode));
    RecordingDelegate delegate;
    const auto events = run(true, delegate);
    ASSERT_EQ(events.size(), 2u) << c.exitCode;
    EXPECT_EQ(events[0], "approval");
    EXPECT_EQ(events[1], c.last) << c.exitCode;
    EXPECT_FALSE(QFile::exists(unitPath())) << c.exitCode;
  }
}

TEST_F(LinuxBackendTest, PolkitsOwnFailuresAreToldApartByItsMessage) {
  struct Case {
    const char* message;
    QString last;
  };
  for (const Case& c :
       {Case{"Error executing command as another user: No authentication agent found.",
             SystemExtensionTexts::noAuthenticationAgent()},
        Case{"Error getting authority: Error initializing authority: Could not connect: No such file or directory",
             SystemExtensionTexts::polkitNotRunning()},
        Case{"Error executing command as another user: Not authorized", SystemExtensionTexts::notAuthorized()}}) {
    writeFile(root_ + "/pkexec.exit", "127");
    writeFile(root_ + "/pkexec.stderr", QString::fromUtf8(c.message) + "\n");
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
  for (const auto& c : cases) {
    configuration_.pkexecPath = c.pkexec;
    configuration_.deviceHelperPath = c.helper;
    RecordingDelegate delegate;
    EXPECT_EQ(run(true, delegate), (std::vector<QString>{"failed: " + c.last}));
  }
  EXPECT_TRUE(logLines("pkexec").isEmpty());
}

TEST_F(LinuxBackendTest, TheApprovalStepBringsNoSecondPromptWhileOneIsUp) {
  writeFile(root_ + "/pkexec.hold", "");
  LinuxSystemExtensionManager manager(configuration_);
  RecordingDelegate delegate;
  manager.submitActivation("com.wexton.Vidlark.CameraExtension", delegate);
  ASSERT_TRUE(test::waitUntil([&] { return logLines("pkexec").size() == 1; }, std::chrono::seconds(10)));
  manager.openApprovalPrompt();
  manager.openApprovalPrompt();
  QFile::remove(root_ + "/pkexec.hold");
  ASSERT_TRUE(test::waitUntil([&] { return delegate.ended(); }, std::chrono::seconds(10)));
  EXPECT_EQ(delegate.events, (std::vector<QString>{"approval", "finished 0"}));
  EXPECT_EQ(logLines("pkexec").size(), 1);
  manager.openApprovalPrompt();  // the device exists now: nothing to approve
  EXPECT_EQ(logLines("pkexec").size(), 1);

  // Without a request the step prompts once, and not again while that prompt is up.
  QDir(root_ + "/sys/class/video4linux/video7").removeRecursively();
  writeFile(root_ + "/pkexec.hold", "");
  manager.openApprovalPrompt();
  ASSERT_TRUE(test::waitUntil([&] { return logLines("pkexec").size() == 2; }, std::chrono::seconds(10)));
  manager.openApprovalPrompt();
  QFile::remove(root_ + "/pkexec.hold");
  ASSERT_TRUE(test::waitUntil([&] { return manager.deviceExists(); }, std::chrono::seconds(10)));
  manager.openApprovalPrompt();  // answered: the device is there
  EXPECT_EQ(logLines("pkexec").size(), 2);
}

TEST_F(LinuxBackendTest, AnotherInstalledCopyIsReplacedOnlyWhenTheDelegateSaysSo) {
  addDevice("video3", "Vidlark");
  writeFile(unitPath(), "[Service]\nExecStart=/old/extension\n");
  RecordingDelegate keep;
  keep.answer = ReplacementAction::cancel;
  EXPECT_EQ(run(true, keep),
            (std::vector<QString>{"replace?", "failed: " + SystemExtensionTexts::replacementCancelled()}));
  EXPECT_EQ(readFile(unitPath()), "[Service]\nExecStart=/old/extension\n");

  RecordingDelegate replace;
  EXPECT_EQ(run(true, replace), (std::vector<QString>{"replace?", "finished 0"}));
  EXPECT_TRUE(readFile(unitPath()).contains("Vid lark"));

  RecordingDelegate again;  // the same copy: no question
  EXPECT_EQ(run(true, again), (std::vector<QString>{"finished 0"}));
}

TEST_F(LinuxBackendTest, ServiceManagerFailureIsReportedWithItsText) {
  addDevice("video3", "Vidlark");
  writeFile(root_ + "/systemctl.exit", "1");
  RecordingDelegate delegate;
  EXPECT_EQ(run(true, delegate),
            (std::vector<QString>{"failed: " + SystemExtensionTexts::serviceFailed("Failed to connect to bus")}));
}

TEST_F(LinuxBackendTest, DeactivationStopsAndRemovesTheUnit) {
  RecordingDelegate missing;
  EXPECT_EQ(run(false, missing), (std::vector<QString>{"failed: " + SystemExtensionTexts::notInstalled()}));

  writeFile(unitPath(), "x");
  RecordingDelegate delegate;
  EXPECT_EQ(run(false, delegate), (std::vector<QString>{"finished 0"}));
  EXPECT_FALSE(QFile::exists(unitPath()));
  EXPECT_EQ(logLines("systemctl"),
            (QStringList{"--user disable --now com.wexton.Vidlark.CameraExtension.service", "--user daemon-reload"}));
}

TEST_F(LinuxBackendTest, RequestsRunOneAfterAnotherAndEachReports) {
  addDevice("video3", "Vidlark");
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
