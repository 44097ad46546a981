#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>

namespace vidlark {

// Qt's own allocation limit (QImageReader) still guards every decode against decompression bombs; this only keeps a
// huge file from being read into memory first.
inline constexpr std::int64_t kMaxImageFileBytes = 256LL * 1024 * 1024;

// Decodes image bytes of any format Qt reads, upright (EXIF orientation applied); a null image when they do not decode.
QImage decodeImage(const QByteArray& data);
// PNG bytes of the image, or nothing when it cannot be encoded (a null image included).
std::optional<QByteArray> encodePNG(const QImage& image);

}  // namespace vidlark
