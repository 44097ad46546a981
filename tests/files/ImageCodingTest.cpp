#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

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

}  // namespace
}  // namespace vidlark
