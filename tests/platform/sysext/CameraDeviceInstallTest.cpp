/*
 * Runs the real cmake install of the camera-device component into a temporary DESTDIR twice, once
 * with the build's own prefix and once with a different one, and checks what lands there.
 * policyPrograms parses the installed polkit policy into a map from action id to its exec.path
 * annotation. The test compares that map with the helper paths the build was configured with. It
 * then checks each named helper's file, permissions and script text, and the actions script the
 * helper runs.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>

#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

// The helper each polkit action runs, by action id.
std::map<QString, QString> policyPrograms(const QString& path) {
  // An unreadable policy yields an empty map, which the map comparison in the test then reports as
  // a mismatch.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  std::map<QString, QString> programs;
  QXmlStreamReader xml(&file);
  // Holds the id of the most recent action element, so each annotate is filed under the action
  // that encloses it.
  QString action;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) {
      continue;
    }
    if (xml.name() == QLatin1String("action")) {
      action = xml.attributes().value("id").toString();
    } else if (xml.name() == QLatin1String("annotate") &&
               xml.attributes().value("key") == QLatin1String("org.freedesktop.policykit.exec.path")) {
      // A second exec.path annotation within the same action overwrites the first.
      programs[action] = xml.readElementText();
    }
  }
  // A malformed policy fails the test here, while the entries parsed before the error are still
  // returned.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return programs;
}

// Installs the camera device component under DESTDIR, with the prefix the build was made for or another one.
int install(const QString& destination, const QStringList& extra, QString* log) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DESTDIR", destination);
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(VIDLARK_CMAKE_COMMAND),
                QStringList{"--install", QStringLiteral(VIDLARK_BUILD_DIR), "--component", "camera-device"} + extra);
  // Waits at most 60000 ms, one minute; on timeout it returns -1 without reading the log.
  if (!process.waitForFinished(60000)) {
    return -1;
  }
  *log = QString::fromUtf8(process.readAll());
  // A crashed cmake maps to -1, so it can never pass as exit code 0.
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(CameraDeviceInstallTest, ThePolicyLandsWherePolkitReadsItAndNamesTheInstalledHelpers) {
  // The empty list installs with the configured prefix, and the second overrides it with
  // /opt/elsewhere; both runs must put the policy under /usr/share.
  for (const QStringList& extra : {QStringList{}, QStringList{"--prefix", "/opt/elsewhere"}}) {
    test::TempDir destination;
    // Each iteration gets a fresh temporary root, so files from the first install cannot satisfy
    // the checks of the second.
    const QString root = QString::fromStdString(destination.path().string());
    QString log;
    ASSERT_EQ(install(root, extra, &log), 0) << log.toStdString();

    // polkitd reads /usr/share/polkit-1/actions only, whatever the prefix.
    const QString policy = root + "/usr/share/polkit-1/actions/com.wexton.Vidlark.policy";
    ASSERT_TRUE(QFile::exists(policy)) << log.toStdString();
    const std::map<QString, QString> programs = policyPrograms(policy);
    EXPECT_EQ(programs, (std::map<QString, QString>{
                            {"com.wexton.Vidlark.setup-camera-device", VIDLARK_DEVICE_HELPER},
                            {"com.wexton.Vidlark.remove-camera-device", VIDLARK_DEVICE_REMOVER},
                        }));

    // Each helper is at the path the program and the policy name, and runs its one action with the real root.
    for (const auto& [id, program] : programs) {
      const QFileInfo helper(root + program);
      ASSERT_TRUE(helper.isFile()) << program.toStdString();
      EXPECT_TRUE(helper.permissions() & QFile::ExeOther);
      // Neither group nor others may write the helper the policy names.
      EXPECT_FALSE(helper.permissions() & (QFile::WriteGroup | QFile::WriteOther));
      QFile text(helper.filePath());
      ASSERT_TRUE(text.open(QIODevice::ReadOnly));
      const QString script = QString::fromUtf8(text.readAll());
      // Strips the temporary root from the helper's folder to get the path as seen on the real
      // system; root "/tmp/x" and folder "/tmp/x/usr/lib" give "/usr/lib".
      const QString actions = helper.path().mid(root.size()) + "/vidlark-camera-device-actions";
      // Ids containing "setup" expect the set-up argument; every other id expects "remove".
      const QString action = id.contains("setup") ? "set-up" : "remove";
      // The script must run the actions file through /bin/sh with an emptied environment, the
      // action word and an empty last argument, each single-quoted, on a line of its own.
      EXPECT_TRUE(script.contains("exec /usr/bin/env -i /bin/sh '" + actions + "' '" + action + "' ''\n"))
          << script.toStdString();
      EXPECT_TRUE(QFile::exists(root + actions));
    }
  }
}

}  // namespace
}  // namespace vidlark
