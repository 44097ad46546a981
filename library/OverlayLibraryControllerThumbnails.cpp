#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "files/ImageCoding.h"
#include "files/RegularFile.h"
#include "library/OverlayLibraryController.h"
#include "library/PosterGenerator.h"

namespace vidlark::library {

namespace {

// Thumbnails are decoded no larger than the sidebar and the preview can show: images for the rows, posters also
// for the preview of a selected video (posters are at most 640 pixels anyway).
constexpr int kImageThumbnailMaxSide = 256;
constexpr int kPosterThumbnailMaxSide = 640;
constexpr std::int64_t kMaxThumbnailSourceBytes = 256LL * 1024 * 1024;

QImage decodeThumbnail(const QString& path, int maxSide) {
  const auto data = readRegularFile(path, kMaxThumbnailSourceBytes);
  // Scaled while decoding where the format allows it (JPEG, PNG), which is far cheaper than decoding in full.
  return data ? decodeImageFitting(*data, maxSide).image : QImage();
}

// A strip of film: the library's own monochrome symbol, drawn in black on transparent so that views can tint it.
QImage drawFilmSymbol() {
  constexpr int kSide = 64;
  QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath strip;
  strip.setFillRule(Qt::OddEvenFill);
  strip.addRoundedRect(QRectF(10, 6, 44, 52), 5, 5);
  strip.addRect(QRectF(20, 10, 24, 20));
  strip.addRect(QRectF(20, 34, 24, 20));
  for (int row = 0; row < 5; ++row) {
    const double y = 10 + row * 9.5;
    strip.addRoundedRect(QRectF(13, y, 4, 6), 1, 1);
    strip.addRoundedRect(QRectF(47, y, 4, 6), 1, 1);
  }
  painter.fillPath(strip, Qt::black);
  return image;
}

}  // namespace

const QImage& OverlayLibraryController::videoPlaceholderImage() {
  static const QImage placeholder = drawFilmSymbol();
  return placeholder;
}

OverlayLibraryController::Thumbnail OverlayLibraryController::thumbnail(const OverlayLibraryItem& item) {
  const auto cached = thumbnailCache_.constFind(item.id);
  if (cached != thumbnailCache_.constEnd()) {
    return Thumbnail{*cached, false, false, QString()};
  }
  const bool isVideo = item.kind == OverlayLibraryItemKind::video;
  Thumbnail pending;
  if (isVideo) {
    pending = Thumbnail{videoPlaceholderImage(), true, false, QStringLiteral("Video")};
  } else {
    pending.isLoading = true;
  }
  if (thumbnailsLoading_.contains(item.id)) {
    if (isVideo) {
      pending.isLoading = true;
    }
    return pending;
  }
  std::optional<QString> path;
  if (isVideo) {
    // The placeholder is not cached: a poster made later is found on the next lookup.
    if (!item.posterFileName || postersUnreadable_.contains(item.id)) {
      return pending;
    }
    path = store_.pathInLibrary(*item.posterFileName);
    if (!path || !QFileInfo::exists(*path)) {
      return pending;
    }
    pending.isLoading = true;
  } else {
    path = store_.url(item).toLocalFile();
  }
  thumbnailsLoading_.insert(item.id);
  const QUuid id = item.id;
  const QString source = *path;
  const int maxSide = isVideo ? kPosterThumbnailMaxSide : kImageThumbnailMaxSide;
  auto cancelled = cancelled_;
  startJob([this, id, source, maxSide, isVideo, cancelled] {
    const QImage image = cancelled->load() ? QImage() : decodeThumbnail(source, maxSide);
    QMetaObject::invokeMethod(
        this,
        [this, id, image, isVideo] {
          finishThumbnail(id, image, isVideo);
          jobFinished();
        },
        Qt::QueuedConnection);
  });
  return pending;
}

void OverlayLibraryController::finishThumbnail(const QUuid& id, const QImage& image, bool isVideo) {
  thumbnailsLoading_.remove(id);
  if (indexOf(id) < 0) {
    return;  // deleted while it was decoding
  }
  if (isVideo && image.isNull()) {
    // An unreadable poster stays on the placeholder until a new one is made.
    postersUnreadable_.insert(id);
    return;
  }
  // An unreadable image stays blank, as it would on every later lookup.
  thumbnailCache_.insert(id, image);
  announceThumbnails();
}

void OverlayLibraryController::announceThumbnails() {
  if (!thumbnailAnnouncement_->isActive()) {
    thumbnailAnnouncement_->start();
  }
}

void OverlayLibraryController::makePoster(const OverlayLibraryItem& item, const QUrl& videoURL) {
  if (postersMaking_.contains(item.id)) {
    return;
  }
  postersMaking_.insert(item.id);
  const QUuid id = item.id;
  const QString videoPath = videoURL.toLocalFile();
  const std::optional<QString> posterPath =
      item.posterFileName ? store_.pathInLibrary(*item.posterFileName) : std::nullopt;
  auto cancelled = cancelled_;
  startJob([this, id, videoPath, posterPath, cancelled] {
    const auto jpeg = videoPath.isEmpty() ? std::nullopt : generatePosterData(videoPath, cancelled.get());
    QImage image;
    if (jpeg) {
      if (posterPath) {
        writeFileAtomically(*posterPath, *jpeg);  // a failed write still shows the poster for this run
      }
      image = QImage::fromData(*jpeg, "JPEG");
    }
    const bool made = jpeg.has_value();
    QMetaObject::invokeMethod(
        this,
        [this, id, image, made, posterPath] {
          postersMaking_.remove(id);
          if (indexOf(id) < 0) {
            // Deleted while its poster was made: leave no stray poster behind.
            if (made && posterPath) {
              QFile::remove(*posterPath);
            }
          } else if (made) {
            postersUnreadable_.remove(id);
            if (image.isNull()) {
              thumbnailCache_.remove(id);
            } else {
              thumbnailCache_.insert(id, image);
            }
            announceThumbnails();
          }
          jobFinished();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace vidlark::library
