#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

namespace vidlark {

// One application process per user: two camera engines must never write the one frame buffer. The first process
// holds a lock file in the container and listens beside it; a later one finds the lock taken, asks the first to come
// forward and gives up.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The instance that holds the lock in `folder`, or none when another live process holds it (that process has
  // then been asked to come forward).
  static std::unique_ptr<SingleInstance> acquire(const std::filesystem::path& folder);

 signals:
  // Another launch asked this process to bring its window forward.
  void activationRequested();

 private:
  SingleInstance(std::unique_ptr<QLockFile> lock, const QString& socketPath);

  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

}  // namespace vidlark
