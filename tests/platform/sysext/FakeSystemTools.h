/*
 * Gives the Linux backend tests a throwaway root and a LinuxExtensionConfiguration whose paths all
 * point into it. The constructor writes the two shell scripts and the empty helper files. Tests
 * then steer the scripts by writing control files (exit codes, stderr text, a hold flag) through
 * the setters, and read back what the scripts logged with logLines. The scripts read these files
 * on every run, so a setting applies to the next pkexec or systemctl call and lasts until
 * overwritten or removed.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "platform/sysext/LinuxSystemExtensionManager.h"
#include "tests/support/TempDir.h"

namespace vidlark::sysext::testing {

// A fake root for the Linux backend: pkexec and systemctl scripts that log their arguments, a sysfs with video
// devices, the helpers and the folder where the set-up is saved. The fake pkexec plays both helpers: approved, the
// set-up helper makes the device and saves the set-up, the remover removes it. Exit codes, a held prompt and
// pkexec's message come from files the test writes.
class FakeSystemTools {
 public:
  // Works because dir_ is declared before root_ and so is built first.
  FakeSystemTools() : root_(QString::fromStdString(dir_.path().string())) {
    // Logs its arguments, waits while pkexec.hold exists, and copies pkexec.stderr if present. The
    // exit code is 0 when pkexec.exit is absent. On 0 it changes state only when its first
    // argument is one of the two helper paths: for set-up it creates video7 named Vidlark and the
    // saved set-up, for removal it deletes the saved set-up.
    writeScript("pkexec",
                "echo \"$@\" >> \"$ROOT/pkexec.log\"\n"
                "while [ -e \"$ROOT/pkexec.hold\" ]; do sleep 0.02; done\n"
                "cat \"$ROOT/pkexec.stderr\" >&2 2>/dev/null\n"
                "code=$(cat \"$ROOT/pkexec.exit\" 2>/dev/null || echo 0)\n"
                "if [ \"$code\" = 0 ] && [ \"$1\" = \"$ROOT/vidlark-camera-device-setup\" ]; then\n"
                "  mkdir -p \"$ROOT/sys/class/video4linux/video7\" \"$ROOT/etc/modules-load.d\"\n"
                "  echo Vidlark > \"$ROOT/sys/class/video4linux/video7/name\"\n"
                "  echo v4l2loopback > \"$ROOT/etc/modules-load.d/vidlark.conf\"\n"
                "fi\n"
                "if [ \"$code\" = 0 ] && [ \"$1\" = \"$ROOT/vidlark-camera-device-remove\" ]; then\n"
                "  rm -f \"$ROOT/etc/modules-load.d/vidlark.conf\"\n"
                "fi\n"
                "exit $code\n");
    // A nonzero code from systemctl.exit also prints the bus error on stderr.
    writeScript("systemctl",
                "echo \"$@\" >> \"$ROOT/systemctl.log\"\n"
                "code=$(cat \"$ROOT/systemctl.exit\" 2>/dev/null || echo 0)\n"
                "if [ \"$code\" != 0 ]; then echo 'Failed to connect to bus' >&2; fi\n"
                "exit $code\n");
    // The device list starts empty; addDevice fills it.
    QDir().mkpath(root_ + "/sys/class/video4linux");
    configuration_.pkexecPath = root_ + "/pkexec";
    configuration_.systemctlPath = root_ + "/systemctl";
    configuration_.deviceHelperPath = root_ + "/vidlark-camera-device-setup";
    configuration_.deviceRemoverPath = root_ + "/vidlark-camera-device-remove";
    // The helpers only need to exist, because the fake pkexec never runs them and acts on their
    // paths instead.
    writeFile(configuration_.deviceHelperPath, "#!/bin/sh\n");
    writeFile(configuration_.deviceRemoverPath, "#!/bin/sh\n");
    configuration_.sysfsRoot = root_ + "/sys";
    configuration_.etcRoot = root_ + "/etc";
    configuration_.unitDirectory = root_ + "/units";
    configuration_.unitName = "com.wexton.Vidlark.CameraExtension.service";
    // A program no one but root can replace, so that the unit is enabled for login.
    configuration_.extensionExecutable = "/bin/true";
  }

  static QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  static void writeFile(const QString& path, const QString& text) {
    // Parent folders are made first, so any path under the root can be written in one call.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // In a void helper, ASSERT_TRUE returns from this helper only, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
  }

  void writeScript(const QString& name, const QString& body) {
    const QString path = root_ + "/" + name;
    // ROOT is embedded in single quotes, so the temporary path must not contain a single quote.
    writeFile(path, "#!/bin/sh\nROOT='" + root_ + "'\n" + body);
    // Only the owner may read, write or run the script.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void addDevice(const QString& node, const QString& label) {
    writeFile(root_ + "/sys/class/video4linux/" + node + "/name", label + "\n");
  }
  // Removes the whole video4linux folder; a later addDevice recreates it through writeFile's
  // mkpath.
  void removeDevices() { QDir(root_ + "/sys/class/video4linux").removeRecursively(); }
  void saveSetUp() { writeFile(root_ + "/etc/modules-load.d/vidlark.conf", "v4l2loopback\n"); }
  bool isSetUpSaved() const { return QFile::exists(root_ + "/etc/modules-load.d/vidlark.conf"); }

  void setPkexecExit(int code) { writeFile(root_ + "/pkexec.exit", QString::number(code)); }
  void setPkexecMessage(const QString& text) { writeFile(root_ + "/pkexec.stderr", text + "\n"); }
  void setSystemctlExit(int code) { writeFile(root_ + "/systemctl.exit", QString::number(code)); }
  // While the hold file exists, each fake pkexec call polls every 0.02 s, keeping a request
  // waiting in its prompt stage.
  void holdPrompt(bool hold) {
    if (hold) {
      writeFile(root_ + "/pkexec.hold", "");
    } else {
      QFile::remove(root_ + "/pkexec.hold");
    }
  }

  QString unitPath() const { return configuration_.unitDirectory + "/" + configuration_.unitName; }
  QStringList logLines(const QString& name) const {
    // A missing log reads as empty and gives an empty list; SkipEmptyParts drops the empty entry
    // after the final newline.
    return readFile(root_ + "/" + name + ".log").split('\n', Qt::SkipEmptyParts);
  }

  const QString& root() const { return root_; }
  // Returns a reference, so tests can change paths before building a manager from it.
  LinuxExtensionConfiguration& configuration() { return configuration_; }

 private:
  test::TempDir dir_;
  QString root_;
  LinuxExtensionConfiguration configuration_;
};

}  // namespace vidlark::sysext::testing
