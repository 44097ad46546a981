/*
 * Starts the built program inside a private virtual X server and checks that its main window
 * becomes viewable at no less than 820 x 560 and that the program still runs; it is compiled only
 * when the build names the program binary.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <filesystem>

#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {
namespace {

#ifdef VIDLARK_APP_BINARY
// Inside a private X server: starts the real program, waits (bounded) until its main window is mapped and at its
// size, prints the window's size and whether the program still runs, then ends it.
constexpr const char* kSession = R"sh(
viewable() {
  # By its name alone: the welcome window's class names "Vidlark" too.
  for id in $(xwininfo -root -tree | grep -E '^ *0x[0-9a-f]+ "Vidlark":' | awk '{print $1}'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
# On a loaded machine the server may not answer yet when xvfb-run hands over: wait (bounded) until it does.
for attempt in $(seq 1 200); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.05
done
"$VIDLARK_APP" >"$VIDLARK_LOG" 2>&1 &
app=$!
window=""
for attempt in $(seq 1 600); do
  # Mapped first, sized after: wait (bounded) for the size too.
  window=$(viewable) && [ "$(xwininfo -id "$window" | awk '/^ *Width:/{print $2}')" -ge 820 ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.05
done
if [ -n "$window" ]; then
  xwininfo -id "$window" | grep -E '^ *(Width|Height|Map State):'
fi
if kill -0 "$app" 2>/dev/null; then
  echo "still running"
  kill "$app"
fi
wait "$app" 2>/dev/null
exit 0
)sh";

TEST(DesktopSmokeTest, TheProgramOpensItsMainWindowOnARealDisplay) {
  // Both the virtual X server wrapper and the window inspector are needed; without either of them
  // the test is skipped.
  if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) {
    GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
  }
  // The first launch would ask to set up the camera device; this is not the place for that.
  {
    // Marks the initial activation as attempted in the program's standard settings, so the launch
    // goes straight to the main window.
    settings::SettingsStore standard(settings::SettingsStore::fileForSuite(QStringLiteral("com.wexton.Vidlark")));
    standard.setBool(StandardDefaultsKey::hasAttemptedInitialActivation, true);
  }

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With the display variables and any platform override removed, the program uses the virtual
  // server that xvfb-run sets up, not the tester's own display.
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("VIDLARK_APP"), QStringLiteral(VIDLARK_APP_BINARY));
  // The program's own output goes to a log in HOME, which is read back only to explain a failure.
  const QString log = QString::fromStdString(
      (std::filesystem::path(environment.value(QStringLiteral("HOME")).toStdString()) / "vidlark.log").string());
  environment.insert(QStringLiteral("VIDLARK_LOG"), log);

  QProcess session;
  session.setProcessEnvironment(environment);
  // -a picks a free server number and the screen is 1600 x 1000 at 24 bits; sh -c runs the script,
  // which takes the program and log paths from the environment.
  session.start(QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
                 QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(kSession)});
  // 90 seconds covers the script's own bounded waits: up to 200 tries of 0.05 s for the server and
  // up to 600 for the window.
  ASSERT_TRUE(session.waitForFinished(90000)) << "the X session did not end";
  const QString output = QString::fromLocal8Bit(session.readAllStandardOutput());
  // The script always exits 0, so a non-zero code means the session itself failed.
  ASSERT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();

  QFile programLog(log);
  const QByteArray programOutput = programLog.open(QIODevice::ReadOnly) ? programLog.readAll() : QByteArray();
  // "still running" shows the program had not exited or crashed when the window wait ended.
  EXPECT_TRUE(output.contains(QStringLiteral("still running"))) << output.toStdString() << programOutput.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("IsViewable"))) << output.toStdString();
  const QRegularExpressionMatch width = QRegularExpression(QStringLiteral("Width: (\\d+)")).match(output);
  const QRegularExpressionMatch height = QRegularExpression(QStringLiteral("Height: (\\d+)")).match(output);
  ASSERT_TRUE(width.hasMatch() && height.hasMatch()) << output.toStdString();
  // The script stops waiting once the width reaches 820, so these bounds check the size it
  // reported, not just a mapped window.
  EXPECT_GE(width.captured(1).toInt(), 820);
  EXPECT_GE(height.captured(1).toInt(), 560);
}
#endif

}  // namespace
}  // namespace vidlark
