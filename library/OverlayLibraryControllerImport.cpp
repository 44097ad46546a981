/*
 * Brings files, pasted pictures and downloaded pictures into the library. Each import does its
 * slow work (reading, classifying, decoding, encoding and writing files) in a job handed to
 * startJob on the worker pool. Each job then queues a lambda back onto the controller's thread,
 * which appends the entries, saves, sets the selection and lastError, and emits importFinished or
 * downloadFinished. Every job captures its own reference to the shared cancelled_ flag and checks
 * it before starting expensive work. The Ctrl+V monitor is an application-wide event filter that
 * sends key presses to handlePasteKeyEvent, which leaves the paste to text fields that want it.
 */
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

#include "files/ImageCoding.h"
#include "files/RegularFile.h"
#include "library/LibraryMessages.h"
#include "library/OverlayLibraryController.h"
#include "library/VideoDecoderNote.h"
#include "platform/media/LocalMedia.h"
#include "platform/net/Fetcher.h"

namespace vidlark::library {

namespace {

// Compares the suffix without regard to case: "Photo.PNG" is true and "photo.png.jpg" is false.
// Callers use it to decide whether the original bytes are kept instead of being re-encoded.
bool hasPNGExtension(const QString& name) {
  return QFileInfo(name).suffix().toLower() == QLatin1String("png");
}

enum class MediaKind { image, video, other };

// Playlists and streaming manifests name media elsewhere (GStreamer would fetch it); several of them are typed as
// audio.
bool isPlaylist(const QMimeType& type) {
  // Built once. inherits() also matches types that the MIME database derives from these, not only
  // the exact names.
  static const QStringList playlists = {
      QStringLiteral("audio/x-mpegurl"),        QStringLiteral("application/vnd.apple.mpegurl"),
      QStringLiteral("audio/x-scpls"),          QStringLiteral("audio/x-ms-asx"),
      QStringLiteral("application/xspf+xml"),   QStringLiteral("application/dash+xml"),
      QStringLiteral("application/smil+xml"),   QStringLiteral("application/sdp"),
      QStringLiteral("application/ram"),        QStringLiteral("video/vnd.mpegurl"),
      QStringLiteral("application/vnd.ms-wpl"), QStringLiteral("audio/x-pn-realaudio-plugin"),
  };
  return std::any_of(playlists.begin(), playlists.end(), [&type](const QString& name) { return type.inherits(name); });
}

// By content type, as the file manager would see it: images, movies, and any other audio-visual content (sound
// files included) count; folders, playlists and everything else do not.
MediaKind classify(const QString& path) {
  static const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(path);
  // This test comes first because several playlist types are audio/ types, and the check below
  // would otherwise count them as video.
  if (isPlaylist(type)) {
    return MediaKind::other;
  }
  const QString name = type.name();
  if (name.startsWith(QLatin1String("image/"))) {
    return MediaKind::image;
  }
  // Sound files are imported as video entries.
  if (name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("audio/"))) {
    return MediaKind::video;
  }
  return MediaKind::other;
}

// Trailing slashes are chopped first, so "/pics/cat.png/" gives "cat.png". A path of "/" or an
// empty path gives an empty string.
QString lastPathComponent(const QUrl& url) {
  QString path = url.path(QUrl::FullyDecoded);
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
    path.chop(1);
  }
  return path == QLatin1String("/") ? QString() : path.section(QLatin1Char('/'), -1);
}

// Because dot > 0 is required, a name that begins with its only dot stays whole: ".hidden" stays
// ".hidden", "a.b.png" gives "a.b" and "notes" stays "notes".
QString withoutExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

// Ctrl+V from the application's windows reaches the library unless a text field takes it.
class PasteKeyMonitor : public QObject {
 public:
  // The monitor is parented to the controller, so it is destroyed with the controller and never
  // calls a deleted one.
  explicit PasteKeyMonitor(OverlayLibraryController* controller) : QObject(controller), controller_(controller) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Each key press reaches its window first and only then the focus widget: look at it once, there.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
      controller_->handlePasteKeyEvent(*static_cast<QKeyEvent*>(event), QApplication::focusWidget());
    }
    return false;
  }

 private:
  OverlayLibraryController* controller_;
};

// Whether the focused widget takes Ctrl+V itself: an editable text field that has a selection to replace or text
// from the clipboard to paste. An empty search field that merely has the focus leaves an image to the library.
bool takesPaste(const QObject* focus, const std::function<bool()>& clipboardHasText) {
  if (focus == nullptr) {
    return false;
  }
  bool hasSelection = false;
  // A spin box edits through its inner QLineEdit, so the check continues with that child. If the
  // spin box has no such child, focus becomes null and falls through to the final else, which
  // returns false.
  if (const auto* spinBox = qobject_cast<const QAbstractSpinBox*>(focus)) {
    if (spinBox->isReadOnly()) {
      return false;
    }
    focus = spinBox->findChild<QLineEdit*>();
  }
  if (const auto* line = qobject_cast<const QLineEdit*>(focus)) {
    if (line->isReadOnly()) {
      return false;
    }
    hasSelection = line->hasSelectedText();
  } else if (const auto* text = qobject_cast<const QTextEdit*>(focus)) {
    if (text->isReadOnly()) {
      return false;
    }
    hasSelection = text->textCursor().hasSelection();
  } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) {
    if (plain->isReadOnly()) {
      return false;
    }
    hasSelection = plain->textCursor().hasSelection();
  } else {
    // Any other focused widget, such as a button or a list, leaves Ctrl+V to the library.
    return false;
  }
  // For example, an editable line edit with nothing selected takes the paste only when the
  // clipboard holds text. With only a picture on the clipboard, the library gets it.
  return hasSelection || clipboardHasText();
}

}  // namespace

// Filled on a worker and moved by value to the controller's thread. Only the size of the first
// too-large picture is kept, because the message for a single picture needs it.
struct OverlayLibraryController::ImportOutcome {
  std::vector<OverlayLibraryItem> images;
  std::vector<OverlayLibraryItem> videos;
  QStringList skipped;
  QStringList tooLarge;
  QSize firstTooLargeSize;
  QStringList decoderNotes;  // added videos this computer lacks a decoder for
};

// Static and touching no members, so workers can call it. The tooLarge failure is tested before
// the null image, so an oversized picture is reported with its size rather than as unreadable.
// Original bytes are kept only after they have decoded.
OverlayLibraryController::NormalizedImage OverlayLibraryController::normalizedImageData(const QByteArray& data,
                                                                                        bool keepOriginal) {
  const DecodedImage decoded = decodeImageFitting(data);
  if (decoded.failure == DecodedImage::Failure::tooLarge) {
    return {std::nullopt, decoded.sourceSize};
  }
  if (decoded.image.isNull()) {
    return {};
  }
  if (keepOriginal) {
    return {data, std::nullopt};
  }
  return {encodePNG(decoded.image), std::nullopt};
}

// Each call makes a new id, and the file name is built from that id, so each picture gets a file
// of its own.
OverlayLibraryItem OverlayLibraryController::makeImageItem(const QString& displayName) const {
  OverlayLibraryItem item;
  item.id = QUuid::createUuid();
  item.fileName = idString(item.id) + QStringLiteral(".png");
  item.displayName = displayName;
  item.kind = OverlayLibraryItemKind::image;
  return item;
}

// The job holds its own copy of the flag. Once the flag is set, each remaining picture skips its
// read and ends up among the unreadable ones.
void OverlayLibraryController::importFiles(const QList<QUrl>& urls, const std::optional<QUuid>& intoFolder) {
  auto cancelled = cancelled_;
  startJob([this, urls, intoFolder, cancelled] {
    ImportOutcome outcome;
    QStringList unrecognised;
    QStringList unreadableImages;
    QStringList failedVideos;

    // Folders open one level deep; their hidden entries are left out.
    QStringList paths;
    for (const QUrl& url : urls) {
      // Remote URLs are never fetched here; they are listed as skipped under their last path
      // component.
      if (!url.isLocalFile()) {
        unrecognised.append(lastPathComponent(url));
        continue;
      }
      const QString path = url.toLocalFile();
      const QFileInfo info(path);
      if (info.isDir()) {
        const QDir folder(path);
        for (const QFileInfo& entry :
             folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
          paths.append(entry.filePath());
        }
      } else {
        paths.append(path);
      }
    }

    QStringList imagePaths;
    QStringList videoPaths;
    for (const QString& path : paths) {
      switch (classify(path)) {
        case MediaKind::image:
          imagePaths.append(path);
          break;
        case MediaKind::video:
          videoPaths.append(path);
          break;
        case MediaKind::other:
          unrecognised.append(QFileInfo(path).fileName());
          break;
      }
    }

    // All pictures are handled before any video, so pictures come first in the outcome whatever
    // the drop order was.
    for (const QString& path : imagePaths) {
      const QString name = QFileInfo(path).fileName();
      // When the read yields nothing, normalized stays empty and the file is counted as
      // unreadable.
      const auto data = cancelled->load() ? std::nullopt : readRegularFile(path, kMaxImageFileBytes);
      const NormalizedImage normalized = data ? normalizedImageData(*data, hasPNGExtension(name)) : NormalizedImage{};
      if (normalized.tooLarge) {
        if (outcome.tooLarge.isEmpty()) {
          outcome.firstTooLargeSize = *normalized.tooLarge;
        }
        outcome.tooLarge.append(name);
        continue;
      }
      if (!normalized.png) {
        unreadableImages.append(name);
        continue;
      }
      OverlayLibraryItem item = makeImageItem(withoutExtension(name));
      if (const auto target = store_.pathInLibrary(item.fileName)) {
        writeFileAtomically(*target, *normalized.png);  // a failed write is not reported; the entry is still added
      }
      outcome.images.push_back(std::move(item));
    }
    for (const QString& path : videoPaths) {
      const QString name = QFileInfo(path).fileName();
      // A playlist under a video's name is no video either; its content tells.
      if (media::refersToMediaElsewhere(QFile::encodeName(path).toStdString())) {
        unrecognised.append(name);
        continue;
      }
      // store_.importVideo returns the new entry or none; none counts the file as failed.
      auto item = store_.importVideo(path, withoutExtension(name), cancelled.get());
      if (!item) {
        failedVideos.append(name);
        continue;
      }
      if (auto note = videoDecoderNote(path, cancelled.get())) {
        outcome.decoderNotes.append(std::move(*note));
      }
      outcome.videos.push_back(std::move(*item));
    }
    // Skipped names are grouped by reason (unrecognised, then unreadable pictures, then failed
    // videos), not kept in drop order.
    outcome.skipped = unrecognised + unreadableImages + failedVideos;

    // The queued call runs on the controller's thread. jobFinished comes after finishImport, so
    // whenIdle waiters see the finished import.
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome), intoFolder]() mutable {
          finishImport(std::move(outcome), intoFolder);
          jobFinished();
        },
        Qt::QueuedConnection);
  });
}

// Example: with 3 entries already, 2 new pictures and 1 new video, firstNew is 3 and firstVideo is
// 5. Entries 3 to 5 are filed into intoFolder, and a poster is started only for entry 5.
void OverlayLibraryController::finishImport(ImportOutcome outcome, const std::optional<QUuid>& intoFolder) {
  const std::size_t firstNew = items_.size();
  for (OverlayLibraryItem& item : outcome.images) {
    items_.push_back(std::move(item));
  }
  const std::size_t firstVideo = items_.size();
  for (OverlayLibraryItem& item : outcome.videos) {
    items_.push_back(std::move(item));
  }
  if (intoFolder) {
    for (std::size_t i = firstNew; i < items_.size(); ++i) {
      items_[i].folderID = intoFolder;
    }
  }
  emit itemsChanged();
  // Posters are made from the library's copy, not from the file that was dropped.
  for (std::size_t i = firstVideo; i < items_.size(); ++i) {
    // store_.url gives the library's copy of the video.
    makePoster(items_[i], store_.url(items_[i]));
  }
  save();
  // The selection is set only when nothing is selected, and then to the first entry of the whole
  // list, which need not be a new one.
  if (!selectedID_ && !items_.empty()) {
    setSelectedID(items_.front().id);
  }
  QStringList report;
  // The report holds the skipped files, then the too-large pictures, then the decoder notes, one
  // per line. An empty report clears lastError.
  if (outcome.skipped.size() == 1) {
    report.append(messages::oneFileSkipped(outcome.skipped.front()));
  } else if (outcome.skipped.size() > 1) {
    report.append(messages::filesSkipped(outcome.skipped));
  }
  if (outcome.tooLarge.size() == 1) {
    report.append(messages::onePictureTooLarge(outcome.tooLarge.front(), outcome.firstTooLargeSize));
  } else if (outcome.tooLarge.size() > 1) {
    report.append(messages::picturesTooLarge(outcome.tooLarge));
  }
  report.append(outcome.decoderNotes);
  setLastError(report.isEmpty() ? std::nullopt : std::optional<QString>(report.join(QLatin1Char('\n'))));
  emit importFinished();
}

// Returns true as soon as a picture is found. A failed encoding is reported later through
// lastError and importFinished.
bool OverlayLibraryController::pasteImageFromClipboard() {
  const QImage image = options_.clipboardImage ? options_.clipboardImage() : QGuiApplication::clipboard()->image();
  if (image.isNull()) {
    return false;
  }
  auto cancelled = cancelled_;
  startJob([this, image, cancelled] {
    // Once cancelled, png stays empty and the outcome reads as "no image".
    const auto png = cancelled->load() ? std::nullopt : encodePNG(image);
    OverlayLibraryItem item = makeImageItem(QString());
    if (png) {
      if (const auto target = store_.pathInLibrary(item.fileName)) {
        writeFileAtomically(*target, *png);
      }
    }
    const bool encoded = png.has_value();
    QMetaObject::invokeMethod(
        this,
        [this, item, encoded]() mutable {
          if (encoded) {
            // The number comes from the list size when the result arrives: with 4 entries the name
            // is "Pasted Image 5".
            item.displayName = QStringLiteral("Pasted Image ") + QString::number(items_.size() + 1);
            items_.push_back(item);
            emit itemsChanged();
            save();
            // A paste always selects the new entry, unlike a file import or a download.
            setSelectedID(item.id);
            setLastError(std::nullopt);
          } else {
            setLastError(messages::clipboardHasNoImage());
          }
          emit importFinished();
          jobFinished();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void OverlayLibraryController::installPasteMonitor() {
  // Does nothing without an application object or when the monitor is already installed.
  if (pasteMonitor_ != nullptr || QCoreApplication::instance() == nullptr) {
    return;
  }
  pasteMonitor_ = new PasteKeyMonitor(this);
  QCoreApplication::instance()->installEventFilter(pasteMonitor_);
}

void OverlayLibraryController::handlePasteKeyEvent(const QKeyEvent& event, const QObject* focus) {
  // A held-down Ctrl+V pastes once, not once per repeat.
  if (event.key() != Qt::Key_V || event.isAutoRepeat()) {
    return;
  }
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Ctrl is required, and Alt or Meta rule the press out. Shift is allowed, so Ctrl+Shift+V also
  // pastes.
  if (!modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier) ||
      modifiers.testFlag(Qt::MetaModifier)) {
    return;
  }
  // Uses the injected test when there is one. Otherwise the clipboard's MIME data may be null,
  // which counts as no text.
  const auto clipboardHasText = options_.clipboardHasText ? options_.clipboardHasText : [] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
  };
  if (takesPaste(focus, clipboardHasText)) {
    return;  // text fields keep their own paste
  }
  // With no picture on the clipboard the error is shown. The key event still goes on, because the
  // filter returns false.
  if (!pasteImageFromClipboard()) {
    setLastError(messages::clipboardHasNoImage());
  }
}

void OverlayLibraryController::setDownloading(bool downloading) {
  // The signal is emitted only when the value actually changes.
  if (isDownloading_ != downloading) {
    isDownloading_ = downloading;
    emit isDownloadingChanged();
  }
}

void OverlayLibraryController::addImage(const QString& urlText, std::function<void(std::optional<QString>)> done) {
  const QUrl url(urlText.trimmed(), QUrl::StrictMode);
  // A URL without a host ("http:picture.png", "https:///a.png") is refused before any request is made.
  if (!net::Fetcher::isFetchable(url, options_.downloadPolicy)) {
    const QString message = messages::invalidImageURL();
    setLastError(message);
    if (done) {
      done(message);
    }
    emit downloadFinished(false);
    return;
  }
  // The fetcher is made on first use and parented to the controller.
  if (downloader_ == nullptr) {
    downloader_ = new net::Fetcher(this);
  }
  setDownloading(true);
  // The download counts as a background job for whenIdle; fail balances it with jobFinished.
  ++jobsRunning_;
  // The single exit for errors: it publishes the message, clears the download state, tells done,
  // emits the signal and ends the job.
  auto fail = [this, done](const QString& message) {
    setLastError(message);
    setDownloading(false);
    if (done) {
      done(message);
    }
    emit downloadFinished(false);
    jobFinished();
  };
  const qint64 maxBytes = options_.downloadPolicy.maxBodyBytes;
  downloader_->get(url, options_.downloadPolicy, this, [this, url, done, fail, maxBytes](net::FetchResult result) {
    using Kind = net::FetchFailure::Kind;
    if (result.failure) {
      // Each listed kind gets its own message. refusedBySink and transport fall through, so an
      // HTTP error status, when there is one, takes precedence over the transport detail.
      switch (result.failure->kind) {
        case Kind::refusedAddress:
          fail(messages::invalidImageURL());
          return;
        case Kind::refusedRedirect:
          fail(messages::downloadFailed(messages::downloadUnsafeRedirect()));
          return;
        case Kind::tooManyRedirects:
          fail(messages::downloadFailed(messages::downloadTooManyRedirects()));
          return;
        case Kind::tooLarge:
          fail(messages::downloadFailed(messages::downloadTooLarge(maxBytes)));
          return;
        case Kind::timedOut:
        case Kind::cancelled:
          fail(messages::downloadFailed(messages::downloadTimedOut()));
          return;
        case Kind::refusedBySink:
        case Kind::transport:
          break;
      }
    }
    // A status of 0 skips this check, and the failure detail below reports the error instead.
    if (result.httpStatus != 0 && !result.isSuccessStatus()) {
      fail(messages::downloadHTTPStatus(result.httpStatus));
      return;
    }
    if (result.failure) {
      fail(messages::downloadFailed(result.failure->detail));
      return;
    }
    // Decoding (and re-encoding) a large picture happens off the GUI thread.
    const bool keepOriginal = hasPNGExtension(url.path());
    QString displayName = withoutExtension(lastPathComponent(url));
    if (displayName.isEmpty()) {
      displayName = QStringLiteral("Downloaded Image");
    }
    // The entry is made before the job starts, so its id and file name are fixed before the write.
    OverlayLibraryItem item = makeImageItem(displayName);
    auto cancelled = cancelled_;
    // The body is moved into the job, so decoding happens off the controller's thread.
    startJob([this, body = std::move(result.body), keepOriginal, item, done, fail, cancelled] {
      const NormalizedImage normalized =
          cancelled->load() ? NormalizedImage{} : normalizedImageData(body, keepOriginal);
      if (normalized.png) {
        if (const auto target = store_.pathInLibrary(item.fileName)) {
          writeFileAtomically(*target, *normalized.png);
        }
      }
      const bool decoded = normalized.png.has_value();
      const std::optional<QSize> tooLarge = normalized.tooLarge;
      QMetaObject::invokeMethod(
          this,
          [this, item, done, fail, decoded, tooLarge] {
            // Too large is tested before not decoded, so an oversized picture gets the size
            // message and not "not an image".
            if (tooLarge) {
              fail(messages::downloadFailed(messages::downloadPictureTooLarge(*tooLarge)));
            } else if (!decoded) {
              fail(messages::downloadNotAnImage());
            } else {
              items_.push_back(item);
              emit itemsChanged();
              save();
              // A download selects the new entry only when nothing is selected.
              if (!selectedID_) {
                setSelectedID(item.id);
              }
              setLastError(std::nullopt);
              setDownloading(false);
              if (done) {
                done(std::nullopt);
              }
              emit downloadFinished(true);
              jobFinished();
            }
            jobFinished();
          },
          Qt::QueuedConnection);
    });
  });
}

}  // namespace vidlark::library
