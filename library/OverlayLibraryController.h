#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/ImageDownloadPolicy.h"
#include "library/LibraryManifest.h"
#include "library/OverlayLibraryItem.h"
#include "library/OverlayLibraryStore.h"

class QKeyEvent;
class QTimer;

namespace vidlark {
class OverlayController;
namespace net {
class Fetcher;
}
class VideoLoader;
}  // namespace vidlark

namespace vidlark::library {

// The one library object: the entries and folders in display order, the selected entry (the single source of
// truth for what the camera shows), the last import message and the download state. It owns the store and the
// thumbnail cache and carries the editing, importing and selection hand-off operations.
//
// Lives on the GUI thread. File copies, image decoding and PNG encoding, posters and thumbnails run on a small
// worker pool of its own; their results come back to the GUI thread, so nothing here blocks it for long.
class OverlayLibraryController : public QObject {
  Q_OBJECT

 public:
  struct Options {
    QString libraryDirectory;  // empty: the user's library folder
    net::FetchPolicy downloadPolicy = imageDownloadPolicy();
    // The pasteboard's image (null when it holds none); empty: the application clipboard.
    std::function<QImage()> clipboardImage;
    // Whether the pasteboard holds text; empty: the application clipboard.
    std::function<bool()> clipboardHasText;
    // Stores the shared video title; empty: the shared settings suite.
    std::function<void(const QString&)> setVideoTitle;
  };

  explicit OverlayLibraryController(QObject* parent = nullptr);
  explicit OverlayLibraryController(Options options, QObject* parent = nullptr);
  ~OverlayLibraryController() override;

  // Published state.
  const std::vector<OverlayLibraryItem>& items() const { return items_; }
  const std::vector<OverlayFolder>& folders() const { return folders_; }
  const std::optional<QUuid>& selectedID() const { return selectedID_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  bool isDownloading() const { return isDownloading_; }
  OverlayLibraryStore& store() { return store_; }
  const OverlayLibraryStore& store() const { return store_; }

  // Replace a list wholesale and announce it; the caller saves.
  void setItems(std::vector<OverlayLibraryItem> items);
  void setFolders(std::vector<OverlayFolder> folders);
  void setSelectedID(std::optional<QUuid> id);
  void setLastError(std::optional<QString> error);

  // The manifest. load() never throws away changes that a failed save() has not written yet.
  void load();
  void save();

  // Makes the overlay controller and the player (the window's VideoPlaybackService) show the current selection.
  void applySelection(OverlayController& overlay, VideoLoader& video);

  // Editing.
  void moveItem(const QUuid& id, const std::optional<QUuid>& before, const std::optional<QUuid>& toFolder);
  std::vector<OverlayLibraryItem> itemsInFolder(const std::optional<QUuid>& folderID) const;
  void setFolder(const std::optional<QUuid>& folderID, const QUuid& itemID);
  void renameItem(const QUuid& id, const QString& name);
  void deleteItem(const OverlayLibraryItem& item);
  void renameFolder(const QUuid& id, const QString& name);
  void deleteFolder(const QUuid& id);
  // Appends a folder named "New Folder" with a new id, files the entry withItem into it when one is given (an id
  // that names no entry files nothing) and saves once. Returns the new folder.
  OverlayFolder createFolder(const std::optional<QUuid>& withItem = std::nullopt);
  // Moves the folders at the source positions, in their current order, to the destination position (counted
  // before the move; past the end means the end) and saves. Positions that name no folder are skipped. Returns
  // false, and neither announces nor saves anything, when the order stays as it was.
  bool moveFolders(const QList<int>& sources, int destination);
  // Wipes the library. Afterwards lastError names the files that could not be removed (or the failed save), and
  // is empty when everything went.
  void resetAll();

  // Thumbnails. Never blocks: a picture not decoded yet comes back empty (isLoading) and thumbnailsChanged()
  // follows when it is ready. A video without a poster gets the shared placeholder, flagged as such.
  struct Thumbnail {
    QImage image;
    bool isPlaceholder = false;
    bool isLoading = false;
    QString description;  // "Video" for the placeholder
  };
  Thumbnail thumbnail(const OverlayLibraryItem& item);
  static const QImage& videoPlaceholderImage();
  // Makes the video's poster in the background, writes it and announces the new thumbnail.
  void makePoster(const OverlayLibraryItem& item, const QUrl& videoURL);

  // Importing. Each runs in the background and ends with lastError set or cleared and importFinished().
  void importFiles(const QList<QUrl>& urls, const std::optional<QUuid>& intoFolder = std::nullopt);
  // Adds the pasteboard's image; false (and nothing changed) when it holds none.
  bool pasteImageFromClipboard();
  // The Ctrl+V monitor: installed once, for the whole application; the key press always goes on.
  void installPasteMonitor();
  bool isPasteMonitorInstalled() const { return pasteMonitor_ != nullptr; }
  // The monitor's test of one key press; focus is the widget that has the keyboard focus (or none).
  void handlePasteKeyEvent(const QKeyEvent& event, const QObject* focus);
  // Downloads an image; done gets none on success, else the error text (already published in lastError, except
  // for an invalid URL which is published too).
  void addImage(const QString& urlText, std::function<void(std::optional<QString> error)> done = {});

  // PNG bytes to store: the original bytes when keepOriginal and they decode, otherwise a PNG re-encoding of
  // the decoded picture (scaled down to kMaxDecodedImageSide); none when nothing decodes, with the size the header
  // claims when the picture is too large to decode here.
  struct NormalizedImage {
    std::optional<QByteArray> png;
    std::optional<QSize> tooLarge;
  };
  static NormalizedImage normalizedImageData(const QByteArray& data, bool keepOriginal);

  // Runs done on the GUI thread once every background job started so far has reported back (tests, benchmarks).
  void whenIdle(std::function<void()> done);

 signals:
  void itemsChanged();
  void foldersChanged();
  void selectedIDChanged();
  void lastErrorChanged();
  void isDownloadingChanged();
  void thumbnailsChanged();
  void importFinished();
  void downloadFinished(bool added);

 private:
  struct ImportOutcome;
  void finishImport(ImportOutcome outcome, const std::optional<QUuid>& intoFolder);
  void finishThumbnail(const QUuid& id, const QImage& image, bool isVideo);
  void announceThumbnails();
  void setDownloading(bool downloading);
  void startJob(std::function<void()> job);
  void jobFinished();
  OverlayLibraryItem makeImageItem(const QString& displayName) const;
  int indexOf(const QUuid& id) const;

  Options options_;
  std::vector<OverlayLibraryItem> items_;
  std::vector<OverlayFolder> folders_;
  std::optional<QUuid> selectedID_;
  std::optional<QString> lastError_;
  bool isDownloading_ = false;
  OverlayLibraryStore store_;

  QHash<QUuid, QImage> thumbnailCache_;
  QSet<QUuid> thumbnailsLoading_;
  QSet<QUuid> postersUnreadable_;
  QSet<QUuid> postersMaking_;
  QTimer* thumbnailAnnouncement_ = nullptr;

  net::Fetcher* downloader_ = nullptr;  // the download session, made on first use
  QObject* pasteMonitor_ = nullptr;

  bool unsavedChanges_ = false;
  QThreadPool workers_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  int jobsRunning_ = 0;
  std::vector<std::function<void()>> idleWaiters_;
};

}  // namespace vidlark::library
