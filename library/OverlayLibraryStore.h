#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "library/LibraryManifest.h"
#include "library/OverlayLibraryItem.h"

namespace vidlark::library {

// The library folder on disk: the manifest, the stored images, the copied videos and their posters. The folder
// is fixed at construction; the file operations are safe to call from worker threads (copies and PNG writes run
// off the GUI thread), the manifest operations belong to the GUI thread.
class OverlayLibraryStore {
 public:
  // "$XDG_DATA_HOME/Vidlark/Library", created with its missing parents. The folder is kept private (0700) and
  // the temporaries of saves cut short by a kill are removed from it.
  OverlayLibraryStore();
  // A store over another folder (tests, benchmarks), treated alike.
  explicit OverlayLibraryStore(const QString& directory);

  const QString& directory() const { return directory_; }
  const QString& manifestPath() const { return manifestPath_; }

  // The entry's media: originalPath for a referenced video, otherwise the file in the library folder.
  QUrl url(const OverlayLibraryItem& item) const;
  // A file inside the library folder; an empty name or one that is not a single component names no file.
  std::optional<QString> pathInLibrary(const QString& fileName) const;

  // Copies a video into the library as "<ID>.<extension as it was>" ("mov" without one) and returns the new
  // entry, or none when the copy failed.
  std::optional<OverlayLibraryItem> importVideo(const QString& sourcePath, const QString& displayName,
                                                const std::atomic<bool>* cancel = nullptr) const;
  // Removes the entry's media and poster; a referenced video keeps both. Returns the names of files that are
  // still there afterwards (a missing file is not an error).
  QStringList deleteFiles(const OverlayLibraryItem& item) const;
  // Bytes of the copied videos and their posters; images and referenced videos count nothing.
  std::int64_t videoStorageBytes(const std::vector<OverlayLibraryItem>& items) const;

  struct ManifestRead {
    enum class Status { missing, loaded, unreadable };
    Status status = Status::missing;
    LibraryManifest manifest;
    bool olderForm = false;
    QByteArray bytes;  // the file as it was read
    // For an unreadable manifest: the name it was moved aside to, or none when moving it failed.
    std::optional<QString> setAsideName;
  };
  // Reads and decodes the manifest. A manifest that exists but reads in neither form is moved aside (never
  // overwritten); when even that fails, later writes refuse to replace it.
  ManifestRead readManifest();
  // Writes the manifest atomically; returns the error text, or none.
  std::optional<QString> writeManifest(const LibraryManifest& manifest);

 private:
  std::optional<QString> moveManifestAside();

  QString directory_;
  QString manifestPath_;
  // Set when an unreadable manifest could not be moved aside, so that no write replaces it.
  bool protectUnreadableManifest_ = false;
};

}  // namespace vidlark::library
