#include "files/ImageCoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <array>

namespace vidlark {

namespace {

// Vector and scripted formats (SVG above all) and the rarely used ones stay out: a downloaded or dropped file must
// not reach a decoder that was never meant for outside input.
constexpr std::array kRasterFormats = {"png", "jpeg", "gif", "bmp", "webp", "tiff", "heif", "heic"};

}  // namespace

std::optional<QByteArray> rasterImageFormat(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  // With a device and no file name, Qt asks each installed handler whether the content is its own.
  const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
  for (const char* allowed : kRasterFormats) {
    if (format == allowed) {
      return format;
    }
  }
  return std::nullopt;
}

QImage decodeImage(const QByteArray& data) {
  const auto format = rasterImageFormat(data);
  if (!format) {
    return {};
  }
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, *format);
  reader.setAutoDetectImageFormat(false);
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
  if (!writer.write(image) || png.isEmpty()) {
    return std::nullopt;
  }
  return png;
}

}  // namespace vidlark
