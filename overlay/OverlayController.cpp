/*
 * Holds the floating image's state on the GUI thread and writes what the renderer needs into the
 * settings suite and overlay.png. File reads, conversions, writes and removals run in order on the
 * serial queue files_, and their results come back through queued Qt invocations. A shared
 * generation counter ties these together: every load, removal and setOverlayImage bumps it, and
 * each task or posted result compares the value it captured with the current one, dropping itself
 * when it has been overtaken. The width and full-screen state are written through to the suite
 * whenever they change.
 */
#include "overlay/OverlayController.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include "files/ImageCoding.h"
#include "files/RegularFile.h"
#include "overlay/OverlayMessages.h"
#include "platform/dispatch/SerialQueue.h"

namespace vidlark {

namespace {

QString overlayPath(const std::filesystem::path& container) {
  return QString::fromStdString((container / "overlay.png").string());
}

}  // namespace

OverlayController::OverlayController(QObject* parent)
    : OverlayController(SharedSettings::containerURL(), SharedSettings(), parent) {}

OverlayController::OverlayController(std::optional<std::filesystem::path> container, SharedSettings settings,
                                     QObject* parent)
    : QObject(parent),
      container_(std::move(container)),
      settings_(std::move(settings)),
      placement_(settings_.overlayPlacement()),
      widthFraction_(settings_.overlayWidthFraction()),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      files_(std::make_unique<dispatch::SerialQueue>("overlayController.files")) {
  // A quit while blown up left the normal width behind: come back at it.
  if (const double saved = settings_.readPositiveFraction(SharedSettingsKey::overlaySavedWidthFraction, 0); saved > 0) {
    widthFraction_ = saved;
    persistWidthFraction();
    // The saved key is removed once it has been restored, so the next launch does not restore it
    // again.
    settings_.suite()->remove(SharedSettingsKey::overlaySavedWidthFraction);
  }
  if (!container_) {
    return;
  }
  // The startup read carries this value, so any load or image set before the read finishes makes
  // the read's result stale.
  const std::uint64_t generation = generation_->load();
  OverlayController* self = this;
  const QString path = overlayPath(*container_);
  auto current = generation_;
  files_->async([self, path, generation, current] {
    const auto data = readRegularFile(path, kMaxImageFileBytes);
    // The generation is checked before decoding, so a read that has already been overtaken does no
    // further work.
    if (!data || current->load() != generation) {
      return;
    }
    QImage image = decodeImage(*data);
    if (image.isNull()) {
      return;
    }
    QMetaObject::invokeMethod(
        self,
        [self, image, generation] {
          // The generation is checked again on the controller's thread, because a newer request
          // may have started after the decode.
          if (self->generation_->load() == generation) {
            self->overlayImage_ = image;
            emit self->overlayImageChanged();
          }
        },
        Qt::QueuedConnection);
  });
}

OverlayController::~OverlayController() {
  // Removals still queued must happen; the queue runs them and joins before the members go.
  files_.reset();
}

void OverlayController::setOverlayImage(const QImage& image) {
  // Bumping the counter drops a pending startup read or load that would otherwise replace this
  // image.
  generation_->fetch_add(1);
  overlayImage_ = image;
  emit overlayImageChanged();
}

void OverlayController::setPlacement(OverlayPlacement placement) {
  // The corner is stored even when it is unchanged; the signal is sent only on a change.
  settings_.setOverlayPlacement(placement);
  if (placement_ != placement) {
    placement_ = placement;
    emit placementChanged();
  }
}

void OverlayController::setWidthFraction(double fraction) {
  // The change is measured before the assignment, while the width is written to the suite every
  // time.
  const bool changed = widthFraction_ != fraction;
  widthFraction_ = fraction;
  persistWidthFraction();
  if (changed) {
    emit widthFractionChanged();
  }
}

void OverlayController::setLastError(std::optional<QString> error) {
  if (lastError_ != error) {
    lastError_ = std::move(error);
    emit lastErrorChanged();
  }
}

void OverlayController::persistWidthFraction() {
  if (const auto& suite = settings_.suite()) {
    suite->setDouble(SharedSettingsKey::overlayWidthFraction, widthFraction_);
  }
}

void OverlayController::storeFullScreen(bool fullScreen) {
  const auto& suite = settings_.suite();
  if (!suite) {
    return;
  }
  // The normal width is kept in the suite too, so that a quit while blown up comes back at it.
  if (fullScreen && savedWidthFraction_) {
    suite->setDouble(SharedSettingsKey::overlaySavedWidthFraction, *savedWidthFraction_);
  } else {
    suite->remove(SharedSettingsKey::overlaySavedWidthFraction);
  }
  suite->setBool(SharedSettingsKey::isOverlayFullScreen, fullScreen);
}

void OverlayController::toggleFullScreen(double fullScreenWidthFraction) {
  if (!isFullScreen_) {
    // The normal width is kept before it is overwritten. With 0.32 and a full-screen fraction of
    // 0.9, the width becomes 0.9 and the suite keeps 0.32 as the saved width; toggling back
    // restores 0.32 and removes the saved key.
    savedWidthFraction_ = widthFraction_;
    widthFraction_ = fullScreenWidthFraction;
    persistWidthFraction();
    isFullScreen_ = true;
    storeFullScreen(true);
  } else {
    if (savedWidthFraction_) {
      widthFraction_ = *savedWidthFraction_;
    }
    persistWidthFraction();
    savedWidthFraction_.reset();
    isFullScreen_ = false;
    storeFullScreen(false);
  }
  // Both signals are sent on every toggle, whether or not the width actually changed.
  emit widthFractionChanged();
  emit isFullScreenChanged();
}

std::optional<QString> OverlayController::writeOverlayFile(const std::optional<std::filesystem::path>& container,
                                                           const QByteArray& png) {
  if (!container) {
    return overlaymessages::containerUnavailable();
  }
  return writeFileAtomically(overlayPath(*container), png);
}

void OverlayController::loadImage(const QUrl& fileURL, std::function<void(bool)> done) {
  loadImage(fileURL, fileURL.fileName(), std::move(done));
}

void OverlayController::loadImage(const QUrl& fileURL, const QString& displayName, std::function<void(bool)> done) {
  // fetch_add returns the previous value, so + 1 is this load's own generation: a counter at 4
  // becomes 5, and 5 is the value this load carries.
  const std::uint64_t generation = generation_->fetch_add(1) + 1;
  const QString name = displayName.isEmpty() ? fileURL.fileName() : displayName;
  // A URL that is not a local file gives an empty path, which is reported below as an unreadable
  // file.
  const QString path = fileURL.isLocalFile() ? fileURL.toLocalFile() : QString();
  // Whether the bytes are kept is decided by the name's suffix, ignoring case, so "Photo.PNG"
  // keeps its bytes.
  const bool keepOriginal = QFileInfo(name).suffix().toLower() == QLatin1String("png");
  OverlayController* self = this;
  auto current = generation_;
  const auto container = container_;
  // The destructor joins the queue, so the controller outlives every task; a result posted back is dropped by Qt
  // when the controller is gone before it is delivered.
  files_->async([self, current, generation, name, path, keepOriginal, container, done = std::move(done)] {
    // Every outcome, including an overtaken one, is posted to finishLoad on the controller's
    // thread, which is also where done is called.
    const auto report = [&](bool ok, const QImage& image, const std::optional<QString>& error) {
      QMetaObject::invokeMethod(
          self, [self, generation, ok, image, error, done] { self->finishLoad(generation, ok, image, error, done); },
          Qt::QueuedConnection);
    };
    // This check comes before the read, so an overtaken load never touches the file.
    if (current->load() != generation) {
      report(false, {}, std::nullopt);
      return;
    }
    const auto data = path.isEmpty() ? std::nullopt : readRegularFile(path, kMaxImageFileBytes);
    if (!data) {
      report(false, {}, overlaymessages::couldNotRead(name));
      return;
    }
    const DecodedImage source = decodeImageFitting(*data);
    // Only the too-large failure gets its own message; any other decoding failure leaves a null
    // image, which the check below reports.
    if (source.failure == DecodedImage::Failure::tooLarge) {
      report(false, {}, overlaymessages::tooLarge(name, source.sourceSize));
      return;
    }
    std::optional<QByteArray> png;
    if (keepOriginal) {
      png = *data;
    } else if (!source.image.isNull()) {
      png = encodePNG(source.image);
    }
    // The PNG's own bytes decode to the source's picture; a re-encoding is checked once more.
    const QImage image = !png ? QImage() : keepOriginal ? source.image : decodeImage(*png);
    if (image.isNull()) {
      report(false, {}, overlaymessages::notAReadableImage(name));
      return;
    }
    // Overtaken while decoding: the newer request decides what the file holds.
    if (current->load() != generation) {
      report(false, {}, std::nullopt);
      return;
    }
    // The write runs on the queue, so it stays in order with removals that were asked for earlier
    // or later.
    if (const auto error = writeOverlayFile(container, *png)) {
      report(false, {}, *error);
      return;
    }
    report(true, image, std::nullopt);
  });
}

void OverlayController::finishLoad(std::uint64_t generation, bool ok, const QImage& image,
                                   const std::optional<QString>& error, const std::function<void(bool)>& done) {
  // An overtaken load changes neither the image nor the error and reports false.
  if (generation_->load() != generation) {
    if (done) {
      done(false);
    }
    return;
  }
  if (ok) {
    overlayImage_ = image;
    emit overlayImageChanged();
    setLastError(std::nullopt);
  } else if (error) {
    setLastError(*error);
  }
  if (done) {
    done(ok);
  }
}

void OverlayController::removeOverlayFile() {
  // The counter is bumped even without a container, so pending loads are still dropped.
  generation_->fetch_add(1);
  if (!container_) {
    return;
  }
  const QString path = overlayPath(*container_);
  // The removal is queued so that it runs after any write that was asked for before it.
  files_->async([path] { QFile::remove(path); });
}

void OverlayController::whenIdle(std::function<void()> done) {
  OverlayController* self = this;
  // This task runs after every earlier task on the serial queue, and done is then posted to the
  // controller's thread.
  files_->async([self, done = std::move(done)] { QMetaObject::invokeMethod(self, done, Qt::QueuedConnection); });
}

}  // namespace vidlark
