/*
 * Installs the desktop component of the build into a temporary prefix with cmake and checks the
 * application entry and icon it places; it is compiled only when the build defines the cmake
 * command and the build directory.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>

#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

#if defined(VIDLARK_CMAKE_COMMAND) && defined(VIDLARK_BUILD_DIR)
// Runs a program with stdout and stderr merged and waits up to 60 seconds. A timeout or crash sets
// exitCode to -1, and on a timeout the returned text is the process error instead of the output.
QString run(const QString& program, const QStringList& arguments, int* exitCode) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) {
    *exitCode = -1;
    return process.errorString();
  }
  *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAll());
}

TEST(DesktopEntryTest, AnInstallPutsAValidEntryAndTheIconWhereTheApplicationMenuLooks) {
  test::TempDir prefix;
  const QString root = QString::fromStdString(prefix.path().string());
  int code = 0;
  const QString log =
      run(QStringLiteral(VIDLARK_CMAKE_COMMAND),
          {"--install", QStringLiteral(VIDLARK_BUILD_DIR), "--prefix", root, "--component", "desktop"}, &code);
  ASSERT_EQ(code, 0) << log.toStdString();

  // Named as the program names itself to the desktop, so its windows belong to the entry.
  const QString entryPath = root + "/share/applications/com.wexton.Vidlark.desktop";
  QFile entry(entryPath);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entryPath.toStdString();
  // Lines are compared whole, so a key with trailing spaces or another value fails.
  const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
  EXPECT_TRUE(lines.contains("Icon=com.wexton.Vidlark"));
  EXPECT_TRUE(lines.contains("Name=Vidlark"));
  const auto exec =
      std::find_if(lines.begin(), lines.end(), [](const QString& line) { return line.startsWith("Exec="); });
  ASSERT_NE(exec, lines.end());
  EXPECT_TRUE(exec->endsWith("/bin/Vidlark")) << exec->toStdString();

  const QString icon = root + "/share/icons/hicolor/scalable/apps/com.wexton.Vidlark.svg";
  EXPECT_TRUE(QSvgRenderer(icon).isValid()) << icon.toStdString();

  const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  // The validator check is optional: without the tool the test ends as skipped, and any failure
  // from the checks above still counts.
  if (validator.isEmpty()) {
    GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
  }
  const QString verdict = run(validator, {entryPath}, &code);
  EXPECT_EQ(code, 0) << verdict.toStdString();
  // The validator must exit 0 and also print nothing, so warnings fail the test too.
  EXPECT_TRUE(verdict.trimmed().isEmpty()) << verdict.toStdString();
}
#endif

}  // namespace
}  // namespace vidlark
