#include "platform/desktop/FileManager.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace vidlark::desktop {

FileManager::FileManager()
    : FileManager(QDBusConnection::sessionBus(), [](const QUrl& folder) { QDesktopServices::openUrl(folder); }) {}

FileManager::FileManager(QDBusConnection bus, std::function<void(const QUrl&)> openFolder)
    : bus_(std::move(bus)), openFolder_(std::move(openFolder)) {}

void FileManager::showItems(const QList<QUrl>& files) const {
  QStringList uris;
  for (const QUrl& file : files) {
    if (file.isLocalFile()) {
      uris.append(QString::fromUtf8(file.toEncoded()));
    }
  }
  if (uris.isEmpty()) {
    return;
  }
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(files.front().toLocalFile()).absolutePath());
  auto openFolder = openFolder_;
  if (!bus_.isConnected()) {
    openFolder(folder);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();
  // A bus without a file manager answers at once with an error; one that hangs is given a few seconds.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), QCoreApplication::instance());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [openFolder, folder](QDBusPendingCallWatcher* finished) {
                     if (QDBusPendingReply<>(*finished).isError()) {
                       openFolder(folder);
                     }
                     finished->deleteLater();
                   });
}

}  // namespace vidlark::desktop
