/*
 * Makes a video's poster. posterTime picks the moment from the duration, and generatePosterData
 * hands that function to the frame grabber. The grabbed BGRA frame is then wrapped in a QImage,
 * flattened to opaque RGB, shrunk to fit the size limit and encoded as JPEG in memory.
 */
#include "library/PosterGenerator.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

#include "platform/media/PosterFrameGrabber.h"

namespace vidlark::library {

namespace {
constexpr int kPosterMaxSide = 640;
constexpr int kJpegQuality = 85;
}  // namespace

double posterTime(std::optional<double> durationSeconds) {
  double t = 1.0;
  if (durationSeconds && std::isfinite(*durationSeconds) && *durationSeconds > 0) {
    // Examples: 8 s gives 2 s, 40 s gives 5 s, and 0.2 s gives 0.05 s, which is raised to 0.1 s
    // below.
    t = std::min(0.25 * *durationSeconds, 5.0);
  }
  return t <= 0.1 ? 0.1 : t;
}

std::optional<QByteArray> generatePosterData(const QString& videoPath, const std::atomic<bool>* cancel) {
  const auto frame = media::PosterFrameGrabber::grab(videoPath.toStdString(), posterTime,
                                                     media::PosterFrameGrabber::Options{}, cancel);
  if (!frame) {
    return std::nullopt;
  }
  // The frame's bytes are BGRA with full alpha, which is QImage's 32-bit layout on little-endian machines.
  QImage picture(frame->data, frame->width, frame->height, frame->stride, QImage::Format_ARGB32);
  picture = picture.convertToFormat(QImage::Format_RGB32);  // also detaches from the frame's bytes
  if (picture.width() > kPosterMaxSide || picture.height() > kPosterMaxSide) {
    // The image is fitted inside 640×640 keeping its shape, so 1920×1080 becomes 640×360; smaller
    // frames keep their size.
    picture = picture.scaled(kPosterMaxSide, kPosterMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(kJpegQuality);
  // An empty buffer after a write that reports success is also treated as failure.
  if (!writer.write(picture) || jpeg.isEmpty()) {
    return std::nullopt;
  }
  return jpeg;
}

}  // namespace vidlark::library
