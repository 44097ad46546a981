#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

namespace vidlark {

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::filesystem::path& folder) {
  const QString base = QString::fromStdString(folder.string());
  QDir().mkpath(base);
  const QString socketPath = base + QStringLiteral("/Vidlark.socket");
  auto lock = std::make_unique<QLockFile>(base + QStringLiteral("/Vidlark.lock"));
  // A lock left by a process that died is stale and taken over; a live holder's lock never ages out.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(1000)) {
      socket.disconnectFromServer();
    }
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lock), socketPath));
}

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock, const QString& socketPath) : lock_(std::move(lock)) {
  // We hold the lock, so a socket file left behind is a dead process's.
  QLocalServer::removeServer(socketPath);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      socket->deleteLater();
      emit activationRequested();
    }
  });
  server_.listen(socketPath);
}

}  // namespace vidlark
