#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

namespace vidlark {

// Qt's own allocation limit (QImageReader) still guards every decode against decompression bombs; this only keeps a
// huge file from being read into memory first.
inline constexpr std::int64_t kMaxImageFileBytes = 256LL * 1024 * 1024;

// The longest side of a decoded outside picture: larger ones are scaled down (aspect kept) as they are read. The
// largest use of a picture is the floating image blown up over the whole 1280 x 720 frame, and a picture drawn
// anywhere inside that frame has a long side of at most 1280 px, so 4096 keeps more than three source pixels per
// drawn pixel in every use (a scaled draw stays sharp, a rotated or cropped one too), and its 64 MB of pixels stay
// well within Qt's allocation limit of 128 MB, which a 48-megapixel photo decoded in full would exceed.
inline constexpr int kMaxDecodedImageSide = 4096;

// Pictures whose header claims more pixels than this (16384 x 16384) are refused without being decoded: far beyond
// any camera (the largest phone photos have about 200 megapixels), a header like that is a damaged file or a
// decompression bomb.
inline constexpr std::int64_t kMaxImageSourcePixels = 16384LL * 16384;

// The raster format the bytes hold, told by their content alone ("png", "jpeg", "gif", "bmp", "webp", "tiff",
// "heif", "heic"), or nothing for any other content (SVG and every other format included) and for a format whose
// Qt plugin is not installed. Outside pictures are decoded only in these formats.
std::optional<QByteArray> rasterImageFormat(const QByteArray& data);

// What decoding a picture gave.
struct DecodedImage {
  enum class Failure {
    none,
    notAnImage,  // not an allowed raster format, or the bytes do not decode
    tooLarge,    // the header claims more than kMaxImageSourcePixels, or more than the decoder can hold
  };
  QImage image;  // null unless failure is none
  Failure failure = Failure::notAnImage;
  QSize sourceSize;  // the size the header claims (invalid when it tells none)
};

// Decodes image bytes of an allowed raster format (rasterImageFormat), upright (EXIF orientation applied), scaled
// down while it is read so that neither side exceeds maxSide (aspect kept; never scaled up).
DecodedImage decodeImageFitting(const QByteArray& data, int maxSide = kMaxDecodedImageSide);
// The picture of decodeImageFitting at kMaxDecodedImageSide; a null image when the bytes are of another format, do
// not decode or are too large.
QImage decodeImage(const QByteArray& data);
// PNG bytes of the image, or nothing when it cannot be encoded (a null image included).
std::optional<QByteArray> encodePNG(const QImage& image);

}  // namespace vidlark
