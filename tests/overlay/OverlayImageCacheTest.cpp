#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "overlay/OverlayImageCache.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

class OverlayImageCacheTest : public test::TempDirTest {
 protected:
  std::filesystem::path overlay() const { return tempPath() / OverlayImageCache::fileName; }

  static void savePNG(const std::filesystem::path& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    // The least compression (quality 80 in Qt's scale), which is quick to write.
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG", 80));
  }
};

TEST_F(OverlayImageCacheTest, OnlyARegularFileInARasterFormatIsShown) {
  OverlayImageCache cache;
  savePNG(overlay(), 20, 10);
  ASSERT_TRUE(cache.load(tempPath()));
  EXPECT_EQ(cache.load(tempPath())->extent().width, 20);

  // A link in its place, even to a good picture, counts as no file.
  const std::filesystem::path elsewhere = tempPath() / "elsewhere.png";
  savePNG(elsewhere, 30, 10);
  std::filesystem::remove(overlay());
  std::filesystem::create_symlink(elsewhere, overlay());
  EXPECT_EQ(cache.load(tempPath()), std::nullopt);

  // A vector picture is never decoded, nor is a FIFO waited on.
  std::filesystem::remove(overlay());
  std::ofstream(overlay()) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="10"><rect width="40" )"
                              R"(height="10" fill="red"/></svg>)";
  EXPECT_EQ(cache.load(tempPath()), std::nullopt);
  std::filesystem::remove(overlay());
  ASSERT_EQ(::mkfifo(overlay().c_str(), 0600), 0);
  EXPECT_EQ(cache.load(tempPath()), std::nullopt);
}

TEST_F(OverlayImageCacheTest, ALargePictureIsScaledDownAsItIsRead) {
  // 36 megapixels: beyond Qt's allocation limit when decoded in full.
  savePNG(overlay(), 6000, 6000);
  OverlayImageCache cache;
  const auto image = cache.load(tempPath());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->extent().width, 4096);
  EXPECT_EQ(image->extent().height, 4096);
}

}  // namespace
}  // namespace vidlark
