#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <sys/stat.h>

#include "tests/platform/sysext/FakeSystemTools.h"
#include "tests/support/TempDir.h"

namespace vidlark::sysext {
namespace {

using testing::FakeSystemTools;

// Runs the camera device helpers as installed, from the same template and the same actions, except that their root
// is a fake one: the installed helpers have an empty root built in and take no arguments. The fake root's modinfo,
// modprobe and udevadm log what they were given, modprobe its whole environment too.
class CameraDeviceHelperTest : public ::testing::Test {
 public:
  // root_ is built from dir_, which works because dir_ is declared first and so is constructed
  // first.
  CameraDeviceHelperTest() : root_(QString::fromStdString(dir_.path().string())) {
    helper("vidlark-camera-device-setup", "set-up");
    helper("vidlark-camera-device-remove", "remove");
    // Exits with the code in modinfo.exit, or 0 when that file is absent, meaning the module is
    // available.
    tool("sbin/modinfo", "exit $(cat \"$ROOT/modinfo.exit\" 2>/dev/null || echo 0)\n");
    // Unless modprobe.nodevice exists, a call creates the module folder and a video4 device
    // labelled as a real load would.
    tool("sbin/modprobe",
         "echo \"$@\" >> \"$ROOT/modprobe.log\"\n"
         "env > \"$ROOT/modprobe.env\"\n"
         "if [ ! -e \"$ROOT/modprobe.nodevice\" ]; then\n"
         "  mkdir -p \"$ROOT/sys/class/video4linux/video4\" \"$ROOT/sys/module/v4l2loopback\"\n"
         "  echo Vidlark > \"$ROOT/sys/class/video4linux/video4/name\"\n"
         "fi\n");
    // udevadm always succeeds.
    tool("bin/udevadm", "exit 0\n");
    // The class folder exists even while there is no device in it.
    QDir().mkpath(root_ + "/sys/class/video4linux");
  }

  void helper(const QString& name, const QString& action) {
    // VIDLARK_SOURCE_DIR is a compile-time macro prefixed to the template path.
    QString text =
        FakeSystemTools::readFile(QStringLiteral(VIDLARK_SOURCE_DIR "/resources/linux/vidlark-camera-device.in"));
    ASSERT_FALSE(text.isEmpty());
    // The root placeholder gets the fake root in place of the empty one built into the installed
    // helpers.
    text.replace("@VIDLARK_HELPER_NAME@", name)
        .replace("@VIDLARK_HELPER_SUMMARY@", "Test copy.")
        .replace("@VIDLARK_HELPER_ACTIONS@",
                 QStringLiteral(VIDLARK_SOURCE_DIR "/resources/linux/vidlark-camera-device-actions"))
        .replace("@VIDLARK_HELPER_ACTION@", action)
        .replace("@VIDLARK_HELPER_ROOT@", root_);
    // A '@' left over means a placeholder was not replaced.
    ASSERT_FALSE(text.contains('@'));
    FakeSystemTools::writeFile(root_ + "/" + name, text);
    // Owner read, write and execute make the helper runnable.
    QFile::setPermissions(root_ + "/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void tool(const QString& name, const QString& body) {
    const QString path = root_ + "/" + name;
    // Each tool gets ROOT assigned in its own text, since the helper does not pass it on.
    FakeSystemTools::writeFile(path, "#!/bin/sh\nROOT='" + root_ + "'\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // The helper's exit code; its caller's environment carries what must never reach modprobe.
  int run(const QString& name, const QStringList& arguments = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These would change what modprobe reads, preloads or finds on its path, and how the shell
    // splits words, if they reached it.
    environment.insert("MODPROBE_OPTIONS", "-C " + root_ + "/evil.conf");
    environment.insert("LD_PRELOAD", root_ + "/evil.so");
    environment.insert("PATH", root_ + "/evil-bin");
    environment.insert("IFS", "/");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(root_ + "/" + name, arguments);
    // Waits up to 30 seconds.
    EXPECT_TRUE(process.waitForFinished(30000));
    stderr_ = QString::fromUtf8(process.readAllStandardError());
    // A crash gives -1, which matches no expected code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  QString modulesLoad() const { return FakeSystemTools::readFile(root_ + "/etc/modules-load.d/vidlark.conf"); }
  QString moduleOptions() const { return FakeSystemTools::readFile(root_ + "/etc/modprobe.d/vidlark.conf"); }
  QStringList modprobeCalls() const {
    // One line per modprobe call, so the count is the number of loads.
    return FakeSystemTools::readFile(root_ + "/modprobe.log").split('\n', Qt::SkipEmptyParts);
  }
  // With no text this creates an empty marker file.
  void set(const QString& name, const QString& text = QString()) {
    FakeSystemTools::writeFile(root_ + "/" + name, text);
  }

  // The options line the set-up helper saves for the module.
  static constexpr const char* kOptions = "options v4l2loopback devices=1 card_label=Vidlark exclusive_caps=1\n";

  test::TempDir dir_;
  QString root_;
  QString stderr_;
};

TEST_F(CameraDeviceHelperTest, SetUpLoadsTheModuleFromAnEmptyEnvironmentAndSavesItForEveryBoot) {
  EXPECT_EQ(run("vidlark-camera-device-setup"), 0) << stderr_.toStdString();
  // The log holds only the module name.
  EXPECT_EQ(modprobeCalls(), QStringList{"v4l2loopback"});  // its options are the saved ones, as at boot
  EXPECT_EQ(modulesLoad(), "v4l2loopback\n");
  EXPECT_EQ(moduleOptions(), kOptions);
  // 0644, so the files are readable by everyone and writable only by the owner.
  for (const QString& file : QStringList{"/etc/modules-load.d/vidlark.conf", "/etc/modprobe.d/vidlark.conf"}) {
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(root_ + file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << file.toStdString();
  }
  // No staging file is left beside the options file.
  EXPECT_FALSE(QFile::exists(root_ + "/etc/modprobe.d/vidlark.conf.new"));

  // Nothing of the caller's environment reached modprobe: it got the helper's fixed PATH and nothing else of use.
  const QStringList environment = FakeSystemTools::readFile(root_ + "/modprobe.env").split('\n', Qt::SkipEmptyParts);
  // Only the fixed PATH and the shell's PWD and OLDPWD may appear.
  for (const QString& line : environment) {
    EXPECT_TRUE(line.startsWith("PATH=/usr/sbin:/usr/bin:/sbin:/bin") || line.startsWith("PWD=") ||
                line.startsWith("OLDPWD="))
        << line.toStdString();
  }
  // An empty dump would pass the loop above without checking anything.
  EXPECT_FALSE(environment.isEmpty());
}

TEST_F(CameraDeviceHelperTest, EachStateOfTheModuleEndsWithItsOwnCodeAndNeverAReload) {
  const struct {
    const char* name;
    std::function<void(CameraDeviceHelperTest&)> arrange;
    int exitCode;
    bool saved;
    int loads;
  } cases[] = {
      {"device there", [](auto& t) { t.set("sys/class/video4linux/video1/name", "Vidlark\n"); }, 0, true, 0},
      {"module missing", [](auto& t) { t.set("modinfo.exit", "1"); }, 2, false, 0},
      {"built for the next boot",
       [](auto& t) {
         t.set("modinfo.exit", "1");
         QDir().mkpath(t.root_ + "/var/lib/dkms/v4l2loopback");
       },
       3, true, 0},
      {"loaded by another program",
       [](auto& t) {
         QDir().mkpath(t.root_ + "/sys/module/v4l2loopback");
         t.set("sys/class/video4linux/video0/name", "Other Camera\n");
       },
       4, true, 0},
      {"loaded without the label", [](auto& t) { t.set("modprobe.nodevice"); }, 1, true, 1},
  };
  for (const auto& c : cases) {
    // Clears every file that earlier rows or tool calls left, so each row starts from an empty
    // root.
    QDir(root_ + "/sys").removeRecursively();
    QDir(root_ + "/etc").removeRecursively();
    QDir(root_ + "/var").removeRecursively();
    QFile::remove(root_ + "/modinfo.exit");
    QFile::remove(root_ + "/modprobe.nodevice");
    QFile::remove(root_ + "/modprobe.log");
    c.arrange(*this);
    EXPECT_EQ(run("vidlark-camera-device-setup"), c.exitCode) << c.name << ": " << stderr_.toStdString();
    EXPECT_EQ(!modulesLoad().isEmpty(), c.saved) << c.name;
    // An absent and an empty options file both compare as an empty QString.
    EXPECT_EQ(moduleOptions().isEmpty() ? QString() : moduleOptions(), c.saved ? QString(kOptions) : QString())
        << c.name;
    EXPECT_EQ(modprobeCalls().size(), c.loads) << c.name;
  }
}

TEST_F(CameraDeviceHelperTest, OptionsTheUserGaveForBothProgramsAreKept) {
  // The user's two-device line is kept: with the module already loaded the helper exits 4 and
  // leaves it unchanged.
  const QString both = "options v4l2loopback devices=2 card_label=\"Other,Vidlark\" exclusive_caps=1,1\n";
  set("etc/modprobe.d/vidlark.conf", both);
  QDir().mkpath(root_ + "/sys/module/v4l2loopback");
  EXPECT_EQ(run("vidlark-camera-device-setup"), 4);
  EXPECT_EQ(moduleOptions(), both);
  EXPECT_EQ(modulesLoad(), "v4l2loopback\n");
}

TEST_F(CameraDeviceHelperTest, RemoveTakesTheSavedSetUpAwayAndTheModuleStays) {
  ASSERT_EQ(run("vidlark-camera-device-setup"), 0);
  EXPECT_EQ(run("vidlark-camera-device-remove"), 0) << stderr_.toStdString();
  EXPECT_FALSE(QFile::exists(root_ + "/etc/modules-load.d/vidlark.conf"));
  EXPECT_FALSE(QFile::exists(root_ + "/etc/modprobe.d/vidlark.conf"));
  // Removal deletes only the saved files; the device the earlier load made remains.
  EXPECT_TRUE(QFile::exists(root_ + "/sys/class/video4linux/video4/name"));
  // A second removal with nothing to remove still succeeds.
  EXPECT_EQ(run("vidlark-camera-device-remove"), 0);  // nothing left to remove
}

TEST_F(CameraDeviceHelperTest, TheHelpersTakeNoArguments) {
  for (const QString& name : QStringList{"vidlark-camera-device-setup", "vidlark-camera-device-remove"}) {
    // Any argument gives 64 before the helper acts, so no modprobe call and no etc folder follow.
    EXPECT_EQ(run(name, {"/"}), 64) << name.toStdString();
    EXPECT_EQ(run(name, {"remove", root_ + "/elsewhere"}), 64) << name.toStdString();
  }
  EXPECT_TRUE(modprobeCalls().isEmpty());
  EXPECT_FALSE(QFile::exists(root_ + "/etc"));
}

}  // namespace
}  // namespace vidlark::sysext
