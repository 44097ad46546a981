/*
 * Checks how ServiceUnit puts a program path into a unit's ExecStart line, both against a table
 * and by having systemd-analyze verify units written for awkward paths. It also checks
 * ExecutableTrust's test of whether a program could be replaced by anyone other than root or a
 * given user. The trust test builds folders, files and symlinks with exact modes below a base that
 * must pass the same test, then compares each path with its expected verdict.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/sysext/ExecutableTrust.h"
#include "platform/sysext/ServiceUnit.h"
#include "tests/support/TempDir.h"

namespace vidlark::sysext {
namespace {

// Accepted paths are wrapped in double quotes, with each % doubled because systemd expands %
// specifiers; $ and non-ASCII letters pass unchanged. Refused: control characters including tab,
// CR and DEL, either kind of quote, backslash, relative paths, .. parts and doubled slashes.
TEST(ServiceUnitTest, TheProgramPathIsQuotedOrRefusedAsSystemdReadsIt) {
  const struct {
    QString path;
    std::optional<QString> quoted;
  } cases[] = {
      {"/usr/lib/vidlark/extension", "\"/usr/lib/vidlark/extension\""},
      {"/opt/Vid lark/100%/extension", "\"/opt/Vid lark/100%%/extension\""},
      {"/opt/$HOME/ü/extension", "\"/opt/$HOME/ü/extension\""},
      // A newline would end the line and start one of the unit's own.
      {"/opt/vidlark\nExecStartPre=/bin/evil", std::nullopt},
      {"/opt/vid\rlark", std::nullopt},
      {"/opt/vid\tlark", std::nullopt},
      {QString("/opt/vid") + QChar(0x01) + "lark", std::nullopt},
      {QString("/opt/vid") + QChar(0x1f) + "lark", std::nullopt},
      {QString("/opt/vid") + QChar(0x7f) + "lark", std::nullopt},
      {"/opt/vid\"lark", std::nullopt},
      {"/opt/vid'lark", std::nullopt},
      {"/opt/vid\\lark", std::nullopt},
      {"opt/extension", std::nullopt},
      {"/opt/../extension", std::nullopt},
      {"/opt//extension", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServiceUnit::quotedExecutable(c.path), c.quoted) << c.path.toStdString();
    const std::optional<QString> unit = ServiceUnit::contents(c.path);
    // contents refuses a path exactly when quotedExecutable does.
    EXPECT_EQ(unit.has_value(), c.quoted.has_value());
    if (unit) {
      EXPECT_TRUE(unit->contains("\nExecStart=" + *c.quoted + "\n")) << unit->toStdString();
      // The whole unit holds exactly one ExecStart.
      EXPECT_EQ(unit->count("ExecStart"), 1);
    }
  }
}

TEST(ServiceUnitTest, SystemdFindsTheProgramAtEveryPathTheWriterAccepts) {
  const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
  // Skipped rather than failed when systemd-analyze is absent.
  if (analyze.isEmpty()) {
    GTEST_SKIP() << "systemd-analyze is not installed (package systemd)";
  }
  test::TempDir dir;
  const QString base = QString::fromStdString(dir.path().string());
  for (const QString& folder : {QString("/plain"), QString("/Vid lark/100%"), QString("/a$HOME/ü")}) {
    const QString program = base + folder + "/extension";
    ASSERT_TRUE(QDir().mkpath(base + folder));
    ASSERT_TRUE(QFile::copy("/bin/true", program));
    const std::optional<QString> unit = ServiceUnit::contents(program);
    ASSERT_TRUE(unit) << program.toStdString();
    // The same unit file is rewritten for each folder.
    const QString unitPath = base + "/vidlark-test.service";
    QFile file(unitPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(unit->toUtf8());
    file.close();
    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, {"verify", "--man=no", unitPath});
    ASSERT_TRUE(verify.waitForFinished(60000));
    const QString output = QString::fromUtf8(verify.readAll());
    EXPECT_EQ(verify.exitCode(), 0) << program.toStdString() << ": " << output.toStdString();
    // Any mention of ExecStart in the output fails the case, even with exit code 0.
    EXPECT_FALSE(output.contains("ExecStart")) << output.toStdString();
  }
}

// Folders made with exact modes, below a base whose own chain counts as trusted.
class ExecutableTrustTest : public ::testing::Test {
 protected:
  // chmod after creation sets the exact mode, whatever the umask left.
  static void make(const QString& path, mode_t mode, bool file = false) {
    if (file) {
      ASSERT_TRUE(QFile::copy("/bin/true", path)) << path.toStdString();
    } else {
      ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  }
};

TEST_F(ExecutableTrustTest, OnlyAProgramNoOneButRootOrTheUserCanReplaceIsTrusted) {
  const uid_t user = ::getuid();
  EXPECT_TRUE(ExecutableTrust::isReplaceableOnlyByRootOrUser("/bin/true", user));
  // A relative path and a missing file are both refused.
  EXPECT_FALSE(ExecutableTrust::isReplaceableOnlyByRootOrUser("bin/true", user));
  EXPECT_FALSE(ExecutableTrust::isReplaceableOnlyByRootOrUser("/bin/no-such-program", user));

  // A build tree under /tmp: the folder is the user's own, but anyone may create a new one in its place.
  QTemporaryDir underTmp("/tmp/vidlark-trust-XXXXXX");
  ASSERT_TRUE(underTmp.isValid());
  QFileInfo tmp("/tmp");
  // The next check depends on /tmp being writable by anyone.
  ASSERT_TRUE(tmp.permissions() & QFile::WriteOther) << "/tmp is expected to be writable by anyone";
  make(underTmp.path() + "/build", 0755);
  make(underTmp.path() + "/build/extension", 0755, true);
  // Folder and file are 0755 and the user's own, but /tmp in the chain still makes the program
  // untrusted.
  EXPECT_FALSE(ExecutableTrust::isReplaceableOnlyByRootOrUser(underTmp.path() + "/build/extension", user));

  // The rest needs a base whose chain passes: the build tree, unless it lies in such a place itself.
  const QString build = QStringLiteral(VIDLARK_BUILD_DIR);
  // The build tree is the base for the remaining cases, so it must pass the check itself.
  if (!ExecutableTrust::isReplaceableOnlyByRootOrUser(build, user)) {
    GTEST_SKIP() << "the build tree " << build.toStdString() << " is itself writable by others";
  }
  QTemporaryDir base(build + "/trust-XXXXXX");
  ASSERT_TRUE(base.isValid());
  // The base is set to exactly 0755, so only the modes created below it vary.
  ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
  const QString b = base.path();
  make(b + "/ok", 0755);
  make(b + "/ok/extension", 0755, true);
  make(b + "/ok/group-writable-program", 0775, true);
  make(b + "/group", 0775);
  make(b + "/group/extension", 0755, true);
  make(b + "/other", 0757);
  make(b + "/other/extension", 0755, true);
  // World-writable with the sticky bit, 01777, still counts as untrusted.
  make(b + "/sticky", 01777);
  make(b + "/sticky/extension", 0755, true);
  // into-tmp leads to the program under /tmp, which failed above, so the link must fail as well.
  ASSERT_EQ(::symlink(QFile::encodeName(underTmp.path() + "/build/extension").constData(),
                      QFile::encodeName(b + "/ok/into-tmp").constData()),
            0);
  ASSERT_EQ(::symlink("/bin/true", QFile::encodeName(b + "/ok/into-bin").constData()), 0);
  const struct {
    QString path;
    bool trusted;
  } cases[] = {
      {b + "/ok/extension", true},       {b + "/ok/into-bin", true},
      {b + "/ok/../ok/extension", true}, {b + "/ok/group-writable-program", false},
      {b + "/group/extension", false},   {b + "/other/extension", false},
      {b + "/sticky/extension", false},  {b + "/ok/into-tmp", false},  // a link is as safe as the place it leads to
      {b + "/ok/missing", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExecutableTrust::isReplaceableOnlyByRootOrUser(c.path, user), c.trusted) << c.path.toStdString();
  }
  // Owned by someone who is neither root nor the user.
  const uid_t someoneElse = user + 1;
  // As a normal user, the file belongs to the user, who is neither root nor someoneElse. As root,
  // it is handed to uid 65534, which is neither root nor the user 0.
  if (user != 0) {
    EXPECT_FALSE(ExecutableTrust::isReplaceableOnlyByRootOrUser(b + "/ok/extension", someoneElse));
  } else {
    ASSERT_EQ(::chown(QFile::encodeName(b + "/ok/extension").constData(), 65534, 65534), 0);
    EXPECT_FALSE(ExecutableTrust::isReplaceableOnlyByRootOrUser(b + "/ok/extension", user));
  }
}

}  // namespace
}  // namespace vidlark::sysext
