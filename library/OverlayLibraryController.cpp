/*
 * Owns the library's in-memory lists of items and folders and keeps them in step with the manifest
 * through the store. Each editing method changes the lists, emits itemsChanged and/or
 * foldersChanged, and then calls save(). load() reads the manifest, detaches items from folders
 * that no longer exist, and asks for posters for videos whose poster file is absent. It writes the
 * manifest back only when those repairs changed its bytes, and after a failed save it retries the
 * write instead of rereading. applySelection pushes the selected item into the overlay and the
 * video loader, and a two-thread pool runs background jobs counted by startJob and jobFinished.
 */
#include "library/OverlayLibraryController.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include "library/LibraryMessages.h"
#include "overlay/OverlayController.h"
#include "platform/log/Logger.h"
#include "playback/VideoLoader.h"
#include "settings/SharedSettings.h"

namespace vidlark::library {

namespace {

const log::Logger& logger() {
  // A function-local static, built on first use and shared by every call.
  static const log::Logger instance("com.wexton.Vidlark", "Library");
  return instance;
}

// Two workers: enough to keep imports, posters and thumbnails moving without crowding the render thread.
constexpr int kWorkerThreads = 2;

}  // namespace

OverlayLibraryController::OverlayLibraryController(QObject* parent) : OverlayLibraryController(Options{}, parent) {}

OverlayLibraryController::OverlayLibraryController(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      store_(options_.libraryDirectory.isEmpty() ? OverlayLibraryStore()
                                                 : OverlayLibraryStore(options_.libraryDirectory)),
      cancelled_(std::make_shared<std::atomic<bool>>(false)) {
  if (!options_.setVideoTitle) {
    // When the caller gives no title hook, the video title goes to the shared settings'
    // lower-third text.
    options_.setVideoTitle = [](const QString& title) { SharedSettings().setLowerThirdVideoTitleText(title); };
  }
  workers_.setMaxThreadCount(kWorkerThreads);
  thumbnailAnnouncement_ = new QTimer(this);
  thumbnailAnnouncement_->setSingleShot(true);
  // Thumbnails arrive one by one; views redraw once per batch.
  thumbnailAnnouncement_->setInterval(30);
  connect(thumbnailAnnouncement_, &QTimer::timeout, this, &OverlayLibraryController::thumbnailsChanged);
}

OverlayLibraryController::~OverlayLibraryController() {
  // Jobs hold this object; stop what has not started and wait for the rest before anything they touch goes.
  cancelled_->store(true);
  // clear drops queued jobs that have not started. waitForDone then blocks until the running ones
  // return.
  workers_.clear();
  workers_.waitForDone();
}

void OverlayLibraryController::setItems(std::vector<OverlayLibraryItem> items) {
  items_ = std::move(items);
  // Unlike the other editing methods, setItems and setFolders do not save. They emit even when
  // nothing changed.
  emit itemsChanged();
}

void OverlayLibraryController::setFolders(std::vector<OverlayFolder> folders) {
  folders_ = std::move(folders);
  emit foldersChanged();
}

void OverlayLibraryController::setSelectedID(std::optional<QUuid> id) {
  if (selectedID_ != id) {
    selectedID_ = id;
    emit selectedIDChanged();
  }
}

void OverlayLibraryController::setLastError(std::optional<QString> error) {
  if (lastError_ != error) {
    lastError_ = std::move(error);
    emit lastErrorChanged();
  }
}

int OverlayLibraryController::indexOf(const QUuid& id) const {
  const auto found = std::find_if(items_.begin(), items_.end(), [&id](const auto& item) { return item.id == id; });
  // A linear search that returns the first match, or -1 when the id is absent.
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void OverlayLibraryController::load() {
  // Rereading now would overwrite edits that the last failed save never wrote.
  if (unsavedChanges_) {
    // The lists hold changes the disk does not have yet: keep them and try writing again.
    save();
  } else {
    auto read = store_.readManifest();
    if (read.status == OverlayLibraryStore::ManifestRead::Status::unreadable) {
      // A set-aside name means the bad file was moved away and the library starts empty. Otherwise
      // it stays at its path and saving is blocked.
      const QString message = read.setAsideName ? messages::manifestSetAside(*read.setAsideName)
                                                : messages::manifestUnreadableKept(store_.manifestPath());
      logger().error(message.toStdString());
      setLastError(message);
    }
    items_ = std::move(read.manifest.items);
    folders_ = std::move(read.manifest.folders);

    QSet<QUuid> folderIDs;
    for (const OverlayFolder& folder : folders_) {
      folderIDs.insert(folder.id);
    }
    for (OverlayLibraryItem& item : items_) {
      // An item whose folder is gone returns to the top level, next to items that never had a
      // folder.
      if (item.folderID && !folderIDs.contains(*item.folderID)) {
        item.folderID.reset();
      }
    }
    for (OverlayLibraryItem& item : items_) {
      if (item.kind != OverlayLibraryItemKind::video) {
        continue;
      }
      if (!item.posterFileName) {
        // A video without a poster name gets one derived from its id, so the manifest changes and
        // is saved below.
        item.posterFileName = idString(item.id) + QStringLiteral("-poster.jpg");
      }
      const auto posterPath = store_.pathInLibrary(*item.posterFileName);
      // When the name maps to no path inside the library, the check and the rebuild are skipped.
      if (posterPath && !QFileInfo::exists(*posterPath)) {
        makePoster(item, store_.url(item));
      }
    }
    emit itemsChanged();
    emit foldersChanged();
    // The manifest is written back whole; when the repairs changed nothing it already holds exactly these bytes,
    // and the write (a synchronous flush to disk) is skipped.
    if (read.status == OverlayLibraryStore::ManifestRead::Status::missing ||
        (read.status == OverlayLibraryStore::ManifestRead::Status::loaded &&
         read.bytes != LibraryManifest{items_, folders_}.encode())) {
      save();
    }
  }
  // The first item is chosen only when nothing is selected. An id that no longer exists stays
  // selected, and applySelection then clears the output.
  if (!selectedID_ && !items_.empty()) {
    setSelectedID(items_.front().id);
  }
}

void OverlayLibraryController::save() {
  const auto error = store_.writeManifest(LibraryManifest{items_, folders_});
  if (error) {
    // The flag makes the next load() retry the write rather than reread the file.
    unsavedChanges_ = true;
    const QString message = messages::saveFailed(*error);
    logger().error(message.toStdString());
    setLastError(message);
    return;
  }
  // A good save makes an earlier save failure moot.
  if (unsavedChanges_ && lastError_ && lastError_->startsWith(messages::saveFailed(QString()))) {
    setLastError(std::nullopt);
  }
  unsavedChanges_ = false;
}

void OverlayLibraryController::applySelection(OverlayController& overlay, VideoLoader& video) {
  const int index = selectedID_ ? indexOf(*selectedID_) : -1;
  // No selection, or a stale id, unloads the video and clears both the overlay and the title.
  if (index < 0) {
    video.unload();
    overlay.removeOverlayFile();
    overlay.setOverlayImage(QImage());
    options_.setVideoTitle(QString());
    return;
  }
  const OverlayLibraryItem& item = items_[static_cast<std::size_t>(index)];
  if (item.kind == OverlayLibraryItemKind::image) {
    video.unload();
    overlay.loadImage(store_.url(item), item.displayName);
    options_.setVideoTitle(QString());
    return;
  }
  // For a video, the overlay image is cleared before the video loads, and the item's name becomes
  // the title.
  overlay.removeOverlayFile();
  overlay.setOverlayImage(QImage());
  video.load(store_.url(item));
  options_.setVideoTitle(item.displayName);
}

void OverlayLibraryController::moveItem(const QUuid& id, const std::optional<QUuid>& before,
                                        const std::optional<QUuid>& toFolder) {
  const int index = indexOf(id);
  if (index < 0) {
    return;
  }
  // The item is copied before erasing it, and the target is looked up after, so its index refers
  // to the shortened list. Moving A before C in [A, B, C] gives [B, A, C]. A missing or same
  // target appends.
  OverlayLibraryItem moved = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  moved.folderID = toFolder;
  const int target = before ? indexOf(*before) : -1;
  if (target >= 0) {
    items_.insert(items_.begin() + target, std::move(moved));
  } else {
    items_.push_back(std::move(moved));
  }
  emit itemsChanged();
  save();
}

std::vector<OverlayLibraryItem> OverlayLibraryController::itemsInFolder(const std::optional<QUuid>& folderID) const {
  std::vector<OverlayLibraryItem> result;
  std::copy_if(items_.begin(), items_.end(), std::back_inserter(result),
               [&folderID](const auto& item) { return item.folderID == folderID; });
  return result;
}

void OverlayLibraryController::setFolder(const std::optional<QUuid>& folderID, const QUuid& itemID) {
  const int index = indexOf(itemID);
  if (index < 0) {
    return;
  }
  items_[static_cast<std::size_t>(index)].folderID = folderID;
  emit itemsChanged();
  save();
}

void OverlayLibraryController::renameItem(const QUuid& id, const QString& name) {
  const int index = indexOf(id);
  if (index < 0) {
    return;
  }
  OverlayLibraryItem& item = items_[static_cast<std::size_t>(index)];
  item.displayName = name;
  // The title changes only for the selected video, because applySelection gives images an empty
  // title.
  const bool isSelectedVideo = item.kind == OverlayLibraryItemKind::video && selectedID_ == id;
  emit itemsChanged();
  save();
  if (isSelectedVideo) {
    options_.setVideoTitle(name);
  }
}

void OverlayLibraryController::deleteItem(const OverlayLibraryItem& item) {
  const QUuid id = item.id;
  // The item is removed by id, so the passed copy only supplies the files to delete.
  std::erase_if(items_, [&id](const auto& entry) { return entry.id == id; });
  // Its cached thumbnail and unreadable-poster mark go with it.
  thumbnailCache_.remove(id);
  postersUnreadable_.remove(id);
  store_.deleteFiles(item);
  emit itemsChanged();
  save();
  if (selectedID_ == id) {
    // If the deleted item was selected, the selection moves to the first remaining item, or to
    // none.
    setSelectedID(items_.empty() ? std::nullopt : std::optional<QUuid>(items_.front().id));
  }
}

void OverlayLibraryController::renameFolder(const QUuid& id, const QString& name) {
  const auto found = std::find_if(folders_.begin(), folders_.end(), [&id](const auto& f) { return f.id == id; });
  if (found == folders_.end()) {
    return;
  }
  const QString trimmed = name.trimmed();
  // Names that are empty or only whitespace are ignored, and the trimmed form is stored.
  if (trimmed.isEmpty()) {
    return;
  }
  found->name = trimmed;
  emit foldersChanged();
  save();
}

void OverlayLibraryController::deleteFolder(const QUuid& id) {
  // The folder's items move to the top level before the folder is removed, so none point at a
  // missing folder.
  for (OverlayLibraryItem& item : items_) {
    if (item.folderID == id) {
      item.folderID.reset();
    }
  }
  std::erase_if(folders_, [&id](const auto& folder) { return folder.id == id; });
  emit itemsChanged();
  emit foldersChanged();
  save();
}

OverlayFolder OverlayLibraryController::createFolder(const std::optional<QUuid>& withItem) {
  // Every new folder gets the same default name, so duplicate names are allowed.
  OverlayFolder folder{QUuid::createUuid(), messages::newFolderName()};
  folders_.push_back(folder);
  const int index = withItem ? indexOf(*withItem) : -1;
  if (index >= 0) {
    items_[static_cast<std::size_t>(index)].folderID = folder.id;
  }
  emit foldersChanged();
  if (index >= 0) {
    emit itemsChanged();
  }
  save();
  return folder;
}

bool OverlayLibraryController::moveFolders(const QList<int>& sources, int destination) {
  const int count = static_cast<int>(folders_.size());
  // insertAt counts the moved rows that sat before the destination. For [A, B, C, D] with sources
  // {0} and destination 3, it becomes 2, and [B, C, D] turns into [B, C, A, D]. Indices out of
  // range are never visited.
  destination = std::clamp(destination, 0, count);
  std::vector<OverlayFolder> moved;
  std::vector<OverlayFolder> rest;
  int insertAt = destination;
  for (int i = 0; i < count; ++i) {
    if (sources.contains(i)) {
      moved.push_back(folders_[static_cast<std::size_t>(i)]);
      if (i < destination) {
        --insertAt;
      }
    } else {
      rest.push_back(folders_[static_cast<std::size_t>(i)]);
    }
  }
  if (moved.empty()) {
    return false;
  }
  rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
  // A move that leaves the order unchanged returns false without saving.
  if (rest == folders_) {
    return false;
  }
  folders_ = std::move(rest);
  emit foldersChanged();
  save();
  return true;
}

void OverlayLibraryController::resetAll() {
  // Whatever the last message was about is gone with the library; what is reported next is this reset's outcome.
  setLastError(std::nullopt);
  QStringList kept;
  for (const OverlayLibraryItem& item : items_) {
    // deleteFiles returns the names it could not remove, which are collected for the message
    // below.
    kept += store_.deleteFiles(item);
  }
  items_.clear();
  folders_.clear();
  thumbnailCache_.clear();
  postersUnreadable_.clear();
  emit itemsChanged();
  emit foldersChanged();
  setSelectedID(std::nullopt);
  save();
  if (!kept.isEmpty()) {
    const QString message = messages::resetLeftFiles(kept);
    logger().error(message.toStdString());
    setLastError(message);
  }
  // Emitted directly rather than through the batching timer, so views drop their thumbnails at
  // once.
  emit thumbnailsChanged();
}

void OverlayLibraryController::startJob(std::function<void()> job) {
  // The count rises before the job is queued. Each job needs exactly one matching jobFinished, or
  // the waiters never run.
  ++jobsRunning_;
  workers_.start(std::move(job));
}

void OverlayLibraryController::jobFinished() {
  if (--jobsRunning_ > 0) {
    return;
  }
  // The waiters are moved out first, so a waiter that calls whenIdle starts a fresh list instead
  // of changing the one being run.
  auto waiters = std::move(idleWaiters_);
  idleWaiters_.clear();
  for (auto& waiter : waiters) {
    waiter();
  }
}

void OverlayLibraryController::whenIdle(std::function<void()> done) {
  if (jobsRunning_ == 0) {
    // Queued even when already idle, so done always runs later and never inside the caller.
    QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    return;
  }
  idleWaiters_.push_back(std::move(done));
}

}  // namespace vidlark::library
