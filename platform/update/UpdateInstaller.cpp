/*
 * Downloads an offered build into a .part file while hashing each chunk, then checks the byte
 * count and SHA-256 against the feed before renaming the file and handing it to the opener. The
 * file and the hash are shared pointers held by both the sink and the completion callback, so they
 * live until the stream finishes. Every failure before the rename removes the part file. Only a
 * failed open reports a path, because the verified file then stays on disk.
 */
#include "platform/update/UpdateInstaller.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "platform/net/Fetcher.h"
#include "platform/update/UpdateFetch.h"
#include "platform/update/UpdateTexts.h"

namespace vidlark::update {

UpdateInstaller::UpdateInstaller(UpdateConfiguration configuration, QString downloadsFolder, Opener opener,
                                 QObject* parent)
    : QObject(parent),
      configuration_(std::move(configuration)),
      downloadsFolder_(std::move(downloadsFolder)),
      opener_(std::move(opener)),
      fetcher_(new net::Fetcher(this)) {
  if (!opener_) {
    // The default opener lets the desktop open the file with whatever handles its type.
    opener_ = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  }
}

UpdateInstaller::~UpdateInstaller() = default;

QString UpdateInstaller::fileNameFor(const UpdateFeed& feed) {
  const QString name = QFileInfo(feed.downloadUrl.path()).fileName();
  // A name starting with a dot would be hidden; for build 42 with path "/" or "/.x", the fixed
  // prefix followed by 42 is used instead.
  if (name.isEmpty() || name.startsWith('.')) {
    return QStringLiteral("vidlark-update-%1").arg(feed.build);
  }
  return name;
}

void UpdateInstaller::cancel() {
  fetcher_->abortAll();
}

void UpdateInstaller::install(const UpdateFeed& feed, std::function<void(const Result&)> done) {
  QDir().mkpath(downloadsFolder_);
  const QString finalPath = QDir(downloadsFolder_).filePath(fileNameFor(feed));
  // Writing under a separate .part name means a partial download never sits under the final name.
  const QString partPath = finalPath + QStringLiteral(".part");
  auto file = std::make_shared<QFile>(partPath);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const QString why = UpdateTexts::cannotWrite(file->errorString());
    // Posted so done runs after install returns, like the network outcomes.
    QTimer::singleShot(0, this, [done, why] { done(Result{false, {}, why}); });
    return;
  }
  auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
  auto sink = [file, hash](const QByteArray& chunk, QString& error) {
    hash->addData(chunk);
    if (file->write(chunk) != chunk.size()) {
      error = UpdateTexts::cannotWrite(file->errorString());
      return false;
    }
    return true;
  };
  // The feed's length is the byte cap, so a larger body is stopped as too large instead of filling
  // the disk.
  fetcher_->stream(feed.downloadUrl, updateFetchPolicy(configuration_, feed.length, configuration_.downloadTimeLimit),
                   this, sink, [this, feed, file, hash, partPath, finalPath, done](const net::FetchResult& fetched) {
                     // The size is read before close; a shorter body can pass the fetch but then
                     // fails the length check.
                     const qint64 written = file->size();
                     file->close();
                     auto fail = [&](const QString& why) {
                       QFile::remove(partPath);
                       done(Result{false, {}, why});
                     };
                     if (const auto error = updateFetchError(fetched)) {
                       fail(*error);
                       return;
                     }
                     if (written != feed.length) {
                       fail(UpdateTexts::lengthMismatch());
                       return;
                     }
                     if (hash->result() != feed.sha256) {
                       fail(UpdateTexts::checksumMismatch());
                       return;
                     }
                     // Any older file of the same name is removed first, because QFile::rename
                     // fails when the target exists.
                     QFile::remove(finalPath);
                     if (!QFile::rename(partPath, finalPath)) {
                       fail(UpdateTexts::cannotWrite(QStringLiteral("rename failed")));
                       return;
                     }
                     if (!opener_(finalPath)) {
                       done(Result{false, finalPath, UpdateTexts::cannotOpen()});
                       return;
                     }
                     done(Result{true, finalPath, {}});
                   });
}

}  // namespace vidlark::update
