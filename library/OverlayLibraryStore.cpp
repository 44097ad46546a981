/*
 * Manages the library folder on disk. Construction fixes the folder, makes it private and clears
 * leftover temporaries. Later calls resolve entry names to paths, copy and delete media, and sum
 * video sizes. readManifest and writeManifest share one flag: when an unreadable manifest cannot
 * be moved aside, readManifest sets it, and writeManifest refuses to write until that file is
 * gone.
 */
#include "library/OverlayLibraryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "files/RegularFile.h"
#include "library/LibraryMessages.h"
#include "platform/settings/AtomicFileWriter.h"

namespace vidlark::library {

namespace {

QString defaultDirectory() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // Without a standard data location, the home folder's ".local/share" is used instead.
  if (base.isEmpty()) {
    base = QDir::homePath() + QStringLiteral("/.local/share");
  }
  return base + QStringLiteral("/Vidlark/Library");
}

// The library is private, like the settings: the folder is 0700 (an older, wider one of ours is narrowed) and so is
// the "Vidlark" folder made for it; the files in it are written 0600.
void makePrivateFolder(const QString& directory) {
  const QString parent = QFileInfo(directory).path();
  // mkpath makes only the levels above "Vidlark", with default modes. The last two levels are made
  // by mkdir so they start at 0700 (less the umask). A folder that already exists is left as it
  // is, and the results are not checked.
  QDir().mkpath(QFileInfo(parent).path());
  ::mkdir(QFile::encodeName(parent).constData(), 0700);
  ::mkdir(QFile::encodeName(directory).constData(), 0700);
  // O_NOFOLLOW makes a symlink at the library path fail to open, so no mode is changed through a
  // link.
  const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  struct stat info {};
  // Only a folder owned by the effective user is changed, and only when its permission bits,
  // including setuid, setgid and sticky, differ from 0700.
  if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0700) {
    ::fchmod(fd, 0700);
  }
  ::close(fd);
}

// Nothing reads a manifest bigger than this: a thousand entries take a few hundred kilobytes.
constexpr std::int64_t kMaxManifestBytes = 64LL * 1024 * 1024;

}  // namespace

OverlayLibraryStore::OverlayLibraryStore() : OverlayLibraryStore(defaultDirectory()) {}

OverlayLibraryStore::OverlayLibraryStore(const QString& directory)
    : directory_(QDir::cleanPath(directory)), manifestPath_(directory_ + QStringLiteral("/manifest.json")) {
  // A failure shows later as failed writes, which are reported where they happen.
  makePrivateFolder(directory_);
  // Saves and copies cut short by a kill leave their temporaries behind.
  settings::AtomicFileWriter::removeStaleTemporaries(QFile::encodeName(directory_).toStdString());
}

std::optional<QString> OverlayLibraryStore::pathInLibrary(const QString& fileName) const {
  // This check is what keeps every path built from a manifest name inside directory_.
  if (fileName.isEmpty() || !isSingleFileName(fileName)) {
    return std::nullopt;
  }
  return directory_ + QLatin1Char('/') + fileName;
}

QUrl OverlayLibraryStore::url(const OverlayLibraryItem& item) const {
  if (item.isReferencedVideo()) {
    return QUrl::fromLocalFile(*item.originalPath);
  }
  // Names come from our own writes or from a manifest that was checked on reading; an empty one is the folder.
  return QUrl::fromLocalFile(item.fileName.isEmpty() || !isSingleFileName(item.fileName)
                                 ? directory_ + QLatin1Char('/')
                                 : directory_ + QLatin1Char('/') + item.fileName);
}

std::optional<OverlayLibraryItem> OverlayLibraryStore::importVideo(const QString& sourcePath,
                                                                   const QString& displayName,
                                                                   const std::atomic<bool>* cancel) const {
  const QUuid id = QUuid::createUuid();
  QString extension = QFileInfo(sourcePath).suffix();
  // The suffix keeps its case: "clip.MP4" becomes "<ID>.MP4", and "clip" becomes "<ID>.mov".
  if (extension.isEmpty()) {
    extension = QStringLiteral("mov");
  }
  const QString fileName = idString(id) + QLatin1Char('.') + extension;
  // The cancel flag goes to the copy; a cancelled or failed copy returns none and no entry is
  // made.
  if (!copyRegularFile(sourcePath, directory_ + QLatin1Char('/') + fileName, cancel)) {
    return std::nullopt;
  }
  OverlayLibraryItem item;
  item.id = id;
  item.fileName = fileName;
  item.displayName = displayName;
  item.kind = OverlayLibraryItemKind::video;
  // Only the poster's name is set here; this method writes no poster file.
  item.posterFileName = idString(id) + QStringLiteral("-poster.jpg");
  return item;
}

QStringList OverlayLibraryStore::deleteFiles(const OverlayLibraryItem& item) const {
  QStringList kept;
  // Any video without a library file returns at once, whether or not originalPath is set.
  if (item.kind == OverlayLibraryItemKind::video && item.fileName.isEmpty()) {
    return kept;
  }
  const auto remove = [&kept](const std::optional<QString>& path, const QString& name) {
    if (!path) {
      return;
    }
    const QFileInfo info(*path);
    // A dangling symlink still counts as present and is removed; a name that is truly absent is
    // skipped and not reported.
    if (!info.exists() && !info.isSymLink()) {
      return;
    }
    if (!QFile::remove(*path)) {
      kept.append(name);
    }
  };
  remove(pathInLibrary(item.fileName), item.fileName);
  if (item.posterFileName) {
    remove(pathInLibrary(*item.posterFileName), *item.posterFileName);
  }
  return kept;
}

std::int64_t OverlayLibraryStore::videoStorageBytes(const std::vector<OverlayLibraryItem>& items) const {
  std::int64_t total = 0;
  const auto add = [&total](const std::optional<QString>& path) {
    if (!path) {
      return;
    }
    const QFileInfo info(*path);
    if (info.exists() && info.isFile()) {
      total += info.size();
    }
  };
  for (const OverlayLibraryItem& item : items) {
    // Images and videos without a library file are skipped; a name that pathInLibrary rejects adds
    // nothing.
    if (item.kind != OverlayLibraryItemKind::video || item.fileName.isEmpty()) {
      continue;
    }
    add(pathInLibrary(item.fileName));
    if (item.posterFileName) {
      add(pathInLibrary(*item.posterFileName));
    }
  }
  return total;
}

OverlayLibraryStore::ManifestRead OverlayLibraryStore::readManifest() {
  ManifestRead result;
  const QFileInfo info(manifestPath_);
  // A dangling symlink at the manifest path is not treated as missing; it takes the unreadable
  // path below.
  if (!info.exists() && !info.isSymLink()) {
    return result;
  }
  // A file over the size limit, a read failure and a failed decode all end up as unreadable.
  const auto data = readRegularFile(manifestPath_, kMaxManifestBytes);
  if (data) {
    if (auto decoded = LibraryManifest::decode(*data)) {
      result.status = ManifestRead::Status::loaded;
      result.manifest = std::move(decoded->manifest);
      result.olderForm = decoded->form == LibraryManifest::Form::older;
      result.bytes = *data;
      return result;
    }
  }
  result.status = ManifestRead::Status::unreadable;
  result.setAsideName = moveManifestAside();
  // The flag is cleared again when moving aside succeeds, so each read decides it afresh.
  protectUnreadableManifest_ = !result.setAsideName.has_value();
  return result;
}

std::optional<QString> OverlayLibraryStore::moveManifestAside() {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // Up to 99 names are tried: "manifest-unreadable-<stamp>.json", then "-2" to "-99" appended to
  // the stamp. Names already taken, including by a symlink, are skipped.
  for (int attempt = 1; attempt < 100; ++attempt) {
    QString name = QStringLiteral("manifest-unreadable-") + stamp;
    if (attempt > 1) {
      name += QLatin1Char('-') + QString::number(attempt);
    }
    name += QStringLiteral(".json");
    const QString target = directory_ + QLatin1Char('/') + name;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
      continue;
    }
    if (QFile::rename(manifestPath_, target)) {
      return name;
    }
    // A failed rename ends the search at once; no other name is tried.
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QString> OverlayLibraryStore::writeManifest(const LibraryManifest& manifest) {
  if (protectUnreadableManifest_) {
    // Once the unreadable file is gone, for example removed by the user, the flag is cleared and
    // writes go ahead.
    if (QFileInfo::exists(manifestPath_)) {
      return messages::unreadableManifestInTheWay();
    }
    protectUnreadableManifest_ = false;
  }
  return writeFileAtomically(manifestPath_, manifest.encode());
}

}  // namespace vidlark::library
