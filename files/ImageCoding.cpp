#include "files/ImageCoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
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

namespace {

// The size to ask the decoder for, fitting maxSide. libjpeg decodes at n/8 of the full size (n = 1 to 8) as it
// reads, and Qt takes the smallest n that is not below the size asked for and scales the rest itself from there:
// asking for an exact eighth makes that second step a no-op, and the decode never holds more than the fitting size
// (but for a picture more than eight times maxSide long, where an eighth is the least libjpeg offers).
QSize scaledSizeFor(const QSize& size, const QByteArray& format, int maxSide) {
  if (format != "jpeg") {
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
  }
  const int longSide = std::max(size.width(), size.height());
  const int eighths = std::clamp(8 * maxSide / longSide, 1, 8);
  return {std::max(1, size.width() * eighths / 8), std::max(1, size.height() * eighths / 8)};
}

// Whether a decoder that cannot scale as it reads had to hold more pixels than Qt's allocation limit allows.
bool exceedsAllocationLimit(const QSize& size) {
  const std::int64_t limit = static_cast<std::int64_t>(QImageReader::allocationLimit()) * 1024 * 1024;
  return limit > 0 && size.isValid() && static_cast<std::int64_t>(size.width()) * size.height() * 4 > limit;
}

}  // namespace

DecodedImage decodeImageFitting(const QByteArray& data, int maxSide) {
  DecodedImage result;
  const auto format = rasterImageFormat(data);
  if (!format) {
    return result;
  }
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, *format);
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  result.sourceSize = size;
  if (size.isValid()) {
    if (static_cast<std::int64_t>(size.width()) * size.height() > kMaxImageSourcePixels) {
      result.failure = DecodedImage::Failure::tooLarge;
      return result;
    }
    if (size.width() > maxSide || size.height() > maxSide) {
      reader.setScaledSize(scaledSizeFor(size, *format, maxSide));
    }
  }
  QImage image = reader.read();
  if (image.isNull()) {
    const bool scalesWhileReading = reader.supportsOption(QImageIOHandler::ScaledSize);
    result.failure = !scalesWhileReading && exceedsAllocationLimit(size) ? DecodedImage::Failure::tooLarge
                                                                         : DecodedImage::Failure::notAnImage;
    return result;
  }
  if (image.width() > maxSide || image.height() > maxSide) {
    image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  result.image = std::move(image);
  result.failure = DecodedImage::Failure::none;
  return result;
}

QImage decodeImage(const QByteArray& data) {
  return decodeImageFitting(data).image;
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
