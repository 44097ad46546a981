#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>

namespace vidlark {

// Qt's own allocation limit (QImageReader) still guards every decode against decompression bombs; this only keeps a
// huge file from being read into memory first.
inline constexpr std::int64_t kMaxImageFileBytes = 256LL * 1024 * 1024;

// The raster format the bytes hold, told by their content alone ("png", "jpeg", "gif", "bmp", "webp", "tiff",
// "heif", "heic"), or nothing for any other content (SVG and every other format included) and for a format whose
// Qt plugin is not installed. Outside pictures are decoded only in these formats.
std::optional<QByteArray> rasterImageFormat(const QByteArray& data);

// Decodes image bytes of an allowed raster format (rasterImageFormat), upright (EXIF orientation applied); a null
// image when they are of another format or do not decode.
QImage decodeImage(const QByteArray& data);
// PNG bytes of the image, or nothing when it cannot be encoded (a null image included).
std::optional<QByteArray> encodePNG(const QImage& image);

}  // namespace vidlark
