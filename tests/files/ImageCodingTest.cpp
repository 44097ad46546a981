#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <string>

#include "files/ImageCoding.h"

namespace vidlark {
namespace {

QByteArray encoded(const char* format) {
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(0xff3070c0);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes;
}

TEST(ImageCodingTest, OnlyRasterFormatsToldByTheirContentAreDecoded) {
  const QByteArray svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"6\" height=\"4\"><rect width=\"6\" height=\"4\"/></svg>";
  // Qt writes no GIF: a 1 x 1 one made by hand.
  const QByteArray gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
      43);
  struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<QByteArray> format;
    QSize size{6, 4};
  };
  const Case cases[] = {
      {"png", encoded("png"), "png"},
      {"jpeg", encoded("jpeg"), "jpeg"},
      {"gif", gif, "gif", {1, 1}},
      {"bmp", encoded("bmp"), "bmp"},
      {"svg", svg, std::nullopt},
      {"svg after white space", "  \n" + svg, std::nullopt},
      {"ico", encoded("ico"), std::nullopt},
      {"xpm", encoded("xpm"), std::nullopt},
      {"ppm", encoded("ppm"), std::nullopt},
      {"text", "hello", std::nullopt},
      {"empty", QByteArray(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rasterImageFormat(c.bytes), c.format) << c.name;
    const QImage image = decodeImage(c.bytes);
    EXPECT_EQ(image.isNull(), !c.format.has_value()) << c.name;
    if (!image.isNull()) {
      EXPECT_EQ(image.size(), c.size) << c.name;
    }
  }
}

TEST(ImageCodingTest, AnAllowedFormatThatDoesNotDecodeGivesNoImage) {
  QByteArray truncated = encoded("png").left(40);
  EXPECT_EQ(rasterImageFormat(truncated), QByteArray("png"));
  EXPECT_TRUE(decodeImage(truncated).isNull());
}

QByteArray encodedImage(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  EXPECT_TRUE(writer.write(image)) << format;
  return bytes;
}

// Red on the left half, blue on the right, so that a scaled picture shows whether it kept its content.
QImage halves(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(0xffd02020);
  QPainter painter(&image);
  painter.fillRect(width / 2, 0, width - width / 2, height, QColor(0x20, 0x20, 0xd0));
  return image;
}

void expectHalves(const QImage& image, const std::string& what) {
  const QColor left = image.pixelColor(image.width() / 4, image.height() / 2);
  const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
  EXPECT_GT(left.red(), 180) << what;
  EXPECT_LT(left.blue(), 70) << what;
  EXPECT_GT(right.blue(), 180) << what;
  EXPECT_LT(right.red(), 70) << what;
}

TEST(ImageCodingTest, LargePhotosAreScaledDownAsTheyAreRead) {
  // 48 and 36 megapixels: decoded in full, each is beyond Qt's 128 MB allocation limit.
  const struct {
    const char* name;
    QByteArray bytes;
    QSize source;
    QSize decoded;
  } cases[] = {
      {"48 MP JPEG", encodedImage(halves(8000, 6000), "jpeg", 50), {8000, 6000}, {4000, 3000}},
      // PNG at the least compression (quality 80 in Qt's scale), which is quick to write.
      {"6000 x 6000 PNG", encodedImage(halves(6000, 6000), "png", 80), {6000, 6000}, {4096, 4096}},
      {"a panorama", encodedImage(halves(20000, 400), "jpeg", 50), {20000, 400}, {2500, 50}},
      {"4096 wide, as it is", encodedImage(halves(4096, 100), "png"), {4096, 100}, {4096, 100}},
  };
  for (const auto& c : cases) {
    const DecodedImage decoded = decodeImageFitting(c.bytes);
    ASSERT_EQ(decoded.failure, DecodedImage::Failure::none) << c.name;
    EXPECT_EQ(decoded.sourceSize, c.source) << c.name;
    EXPECT_EQ(decoded.image.size(), c.decoded) << c.name;
    expectHalves(decoded.image, c.name);
  }
  EXPECT_EQ(decodeImage(cases[0].bytes).size(), QSize(4000, 3000));
  // Thumbnails fit a smaller side the same way.
  const DecodedImage thumbnail = decodeImageFitting(cases[0].bytes, 256);
  EXPECT_EQ(thumbnail.image.size(), QSize(256, 192));
  expectHalves(thumbnail.image, "thumbnail");
}

// CRC-32 of PNG chunks.
quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (const char byte : bytes) {
    crc ^= static_cast<quint8>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

void putBigEndian(QByteArray& bytes, qsizetype at, quint32 value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xff);
  }
}

// A small PNG whose header claims another size (its CRC made to match, so that decoders believe it).
QByteArray pngClaiming(quint32 width, quint32 height) {
  QByteArray png = encodedImage(halves(8, 8), "png");
  const qsizetype header = png.indexOf("IHDR");
  putBigEndian(png, header + 4, width, 4);
  putBigEndian(png, header + 8, height, 4);
  putBigEndian(png, header + 17, crc32(png.mid(header, 17)), 4);
  return png;
}

// A small JPEG whose frame header claims another size.
QByteArray jpegClaiming(quint16 width, quint16 height) {
  QByteArray jpeg = encodedImage(halves(8, 8), "jpeg");
  const qsizetype frame = jpeg.indexOf("\xff\xc0");
  putBigEndian(jpeg, frame + 5, height, 2);
  putBigEndian(jpeg, frame + 7, width, 2);
  return jpeg;
}

// The header of a 24-bit BMP of the given size, with no pixels after it.
QByteArray bmpHeaderClaiming(qint32 width, qint32 height) {
  QByteArray bmp(54, '\0');
  const auto putLittle = [&bmp](qsizetype at, quint32 value, int size) {
    for (int i = 0; i < size; ++i) {
      bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  putLittle(2, 54 + static_cast<quint32>(width) * 3 * static_cast<quint32>(height), 4);
  putLittle(10, 54, 4);
  putLittle(14, 40, 4);
  putLittle(18, static_cast<quint32>(width), 4);
  putLittle(22, static_cast<quint32>(height), 4);
  putLittle(26, 1, 2);
  putLittle(28, 24, 2);
  return bmp;
}

TEST(ImageCodingTest, AbsurdHeadersAreRefusedAsTooLargeWithoutDecoding) {
  const struct {
    const char* name;
    QByteArray bytes;
    QSize claimed;
    DecodedImage::Failure failure;
  } cases[] = {
      {"PNG of 100000 x 100000", pngClaiming(100000, 100000), {100000, 100000}, DecodedImage::Failure::tooLarge},
      {"PNG of 16385 x 16384", pngClaiming(16385, 16384), {16385, 16384}, DecodedImage::Failure::tooLarge},
      {"JPEG of 60000 x 60000", jpegClaiming(60000, 60000), {60000, 60000}, DecodedImage::Failure::tooLarge},
      // Within the header limit, but a format that is decoded in full before it is scaled: beyond Qt's limit.
      {"BMP of 7000 x 7000", bmpHeaderClaiming(7000, 7000), {7000, 7000}, DecodedImage::Failure::tooLarge},
      // Believable sizes whose data is missing are merely unreadable.
      {"BMP of 100 x 100", bmpHeaderClaiming(100, 100), {100, 100}, DecodedImage::Failure::notAnImage},
      {"PNG of 6000 x 6000", pngClaiming(6000, 6000), {6000, 6000}, DecodedImage::Failure::notAnImage},
  };
  for (const auto& c : cases) {
    const DecodedImage decoded = decodeImageFitting(c.bytes);
    EXPECT_EQ(decoded.failure, c.failure) << c.name;
    EXPECT_EQ(decoded.sourceSize, c.claimed) << c.name;
    EXPECT_TRUE(decoded.image.isNull()) << c.name;
    EXPECT_TRUE(decodeImage(c.bytes).isNull()) << c.name;
  }
}

}  // namespace
}  // namespace vidlark
