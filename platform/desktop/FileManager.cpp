/*
 * Reveals files in the desktop's file manager through the FileManager1 D-Bus interface, falling
 * back to opening the containing folder. The outcome reaches the done callback later, never during
 * the call itself. The bus and the folder opener can be replaced, which lets tests run without a
 * session.
 */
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
    : FileManager(QDBusConnection::sessionBus(), [](const QUrl& folder) { return QDesktopServices::openUrl(folder); }) {
}

FileManager::FileManager(QDBusConnection bus, std::function<bool(const QUrl&)> openFolder)
    : bus_(std::move(bus)), openFolder_(std::move(openFolder)) {}

void FileManager::showItems(const QList<QUrl>& files, Done done) const {
  QStringList uris;
  for (const QUrl& file : files) {
    if (file.isLocalFile()) {
      uris.append(QString::fromUtf8(file.toEncoded()));
    }
  }
  // With no local files, the call returns at once and done is never called.
  if (uris.isEmpty()) {
    return;
  }
  // The fallback opens the folder of the first file given.
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(files.front().toLocalFile()).absolutePath());
  auto fallBack = [openFolder = openFolder_, folder, done] {
    const bool shown = openFolder(folder);
    if (done) {
      done(shown);
    }
  };
  if (!bus_.isConnected()) {
    // Later, as the answer from the bus would be.
    QMetaObject::invokeMethod(QCoreApplication::instance(), fallBack, Qt::QueuedConnection);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // The list of URIs, followed by an empty second argument.
  call << uris << QString();
  // A bus without a file manager answers at once with an error; one that hangs is given a few seconds.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), QCoreApplication::instance());
  // The watcher is parented to the application and removed with deleteLater, so it outlives this
  // call without leaking.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [fallBack, done](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     // Any error, including a timeout, falls back to opening the folder. A success
                     // reports true without opening it.
                     if (QDBusPendingReply<>(*finished).isError()) {
                       fallBack();
                     } else if (done) {
                       done(true);
                     }
                   });
}

}  // namespace vidlark::desktop
