/*
 * Decodes and encodes images through in-memory QBuffers, so Qt's reader and writer work on byte
 * arrays without touching files.
 */
#include "pipeline/ImageCoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace vidlark {

QImage decodeImage(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the EXIF orientation, so a photo taken sideways decodes upright.
  reader.setAutoTransform(true);
  return reader.read();
}

std::optional<QByteArray> encodePNG(const QImage& image) {
  if (image.isNull()) {
    return std::nullopt;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // An empty buffer after a reported success is also treated as a failure.
  if (!writer.write(image) || png.isEmpty()) {
    return std::nullopt;
  }
  return png;
}

}  // namespace vidlark
