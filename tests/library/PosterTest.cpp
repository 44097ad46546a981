/*
 * Tests poster generation for library videos: the time in the clip a poster frame is taken from,
 * and the JPEG produced from generated test clips. The JPEG checks cover the size cap, the clip's
 * colour, rotation, no enlargement and the result for bad input. It also covers how the library
 * controller serves the video placeholder, generated posters and cached image thumbnails. Clips
 * are written under the fixture root's "source" folder, and controller tests call settle() so
 * background jobs finish before files and thumbnails are checked.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

#include "library/PosterGenerator.h"
#include "tests/library/LibraryTestSupport.h"
#include "tests/support/TestClip.h"

namespace vidlark::library {
namespace {

using namespace testing;

// Worked values: a quarter of the duration (2 gives 0.5, 10 gives 2.5), capped at 5 once the
// quarter passes it (20 and 60). A quarter below 0.1 is raised to 0.1 (0.3 gives 0.075, then 0.1).
// Zero, negative, infinite, NaN and absent durations all give 1 second.
TEST(PosterTimeTest, AQuarterInCappedAtFiveSecondsWithAFloor) {
  const std::pair<std::optional<double>, double> cases[] = {
      {2.0, 0.5},
      {10.0, 2.5},
      {20.0, 5.0},
      {60.0, 5.0},
      {0.3, 0.1},
      {0.0, 1.0},
      {-4.0, 1.0},
      {std::numeric_limits<double>::infinity(), 1.0},
      {std::numeric_limits<double>::quiet_NaN(), 1.0},
      {std::nullopt, 1.0},
  };
  for (const auto& [duration, expected] : cases) {
    // The streamed value labels the failing case, with -1 standing for the absent duration.
    EXPECT_DOUBLE_EQ(posterTime(duration), expected) << (duration ? *duration : -1);
  }
}

class PosterTest : public LibraryFixture {
 protected:
  // Creates root()/source first, writes the generated clip there and returns its path.
  QString writeClip(const QString& name, const test::TestClip& spec) const {
    const QString path = root() + QStringLiteral("/source/") + name;
    QDir().mkpath(QFileInfo(path).path());
    test::writeTestClip(path.toStdString(), spec);
    return path;
  }
};

// 1280x720 fitted to a 640 limit keeps its aspect ratio as 640x360. The centre pixel may drift
// from the spec's argb channels by up to 32 each to allow for compression.
TEST_F(PosterTest, AWideClipGivesAJPEGNoLargerThan640) {
  test::TestClip spec;
  spec.width = 1280;
  spec.height = 720;
  spec.seconds = 2.0;
  spec.argb = 0xffc03020;
  const auto jpeg = generatePosterData(writeClip(QStringLiteral("wide.avi"), spec));
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_TRUE(jpeg->startsWith("\xff\xd8"));
  const QImage poster = QImage::fromData(*jpeg, "JPEG");
  EXPECT_EQ(poster.size(), QSize(640, 360));
  // The clip's own colour, not a blank frame.
  const QColor centre = poster.pixelColor(320, 180);
  EXPECT_NEAR(centre.red(), 0xc0, 32);
  EXPECT_NEAR(centre.green(), 0x30, 32);
  EXPECT_NEAR(centre.blue(), 0x20, 32);
}

// The default spec is 64x36, below the cap, so it keeps its size. A 0.3 second clip still yields a
// frame, taken at 0.1 seconds by posterTime. Non-video bytes and a missing path give an empty
// optional.
TEST_F(PosterTest, SmallClipsAreNotEnlargedAndBadFilesGiveNothing) {
  test::TestClip spec;  // 64 x 36
  spec.seconds = 0.3;
  const auto jpeg = generatePosterData(writeClip(QStringLiteral("short.avi"), spec));
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ(QImage::fromData(*jpeg, "JPEG").size(), QSize(64, 36));

  EXPECT_FALSE(generatePosterData(source(QStringLiteral("fake.mp4"), "not a video")).has_value());
  EXPECT_FALSE(generatePosterData(root() + QStringLiteral("/missing.mp4")).has_value());
}

// The placeholder is checked only when it is still reported, because the poster job may already be
// done. After settle() the poster file exists and thumbnailsChanged has fired, and the thumbnail
// is then the real poster at the clip's 160x90 size.
TEST_F(PosterTest, AnImportedVideoShowsThePlaceholderUntilItsPosterIsMade) {
  controller().load();
  test::TestClip spec;
  spec.width = 160;
  spec.height = 90;
  const QString path = writeClip(QStringLiteral("Clip.avi"), spec);
  QSignalSpy changed(&controller(), &OverlayLibraryController::thumbnailsChanged);
  controller().importFiles({QUrl::fromLocalFile(path)});
  ASSERT_TRUE(test::waitUntil([&] { return controller().items().size() == 1; }));
  const OverlayLibraryItem video = controller().items()[0];
  // Looked up before the poster job is done (it may be finished already on a fast machine).
  const auto early = controller().thumbnail(video);
  if (early.isPlaceholder) {
    EXPECT_EQ(early.description, QStringLiteral("Video"));
    EXPECT_EQ(early.image, OverlayLibraryController::videoPlaceholderImage());
  }
  settle();
  EXPECT_TRUE(QFileInfo::exists(inLibrary(*video.posterFileName)));
  ASSERT_TRUE(test::waitUntil([&] { return changed.count() > 0; }));
  const auto thumbnail = controller().thumbnail(video);
  EXPECT_FALSE(thumbnail.isPlaceholder);
  EXPECT_EQ(thumbnail.image.size(), QSize(160, 90));
  EXPECT_EQ(QImage::fromData(readAll(inLibrary(*video.posterFileName)), "JPEG").size(), QSize(160, 90));
}

// V has no poster file on disk and W has a 10x10 one. Loading must make only V's poster, 64x36
// from the default clip, and leave W's bytes unchanged.
TEST_F(PosterTest, AMissingPosterIsMadeAgainAtLoad) {
  test::TestClip spec;
  const QString path = writeClip(QStringLiteral("v.avi"), spec);
  QDir().mkpath(libraryDir());
  OverlayLibraryItem video = videoItem(QStringLiteral("V"));
  video.fileName = idString(video.id) + QStringLiteral(".avi");
  ASSERT_TRUE(QFile::copy(path, inLibrary(video.fileName)));
  OverlayLibraryItem withPoster = videoItem(QStringLiteral("W"));
  withPoster.fileName = idString(withPoster.id) + QStringLiteral(".avi");
  ASSERT_TRUE(QFile::copy(path, inLibrary(withPoster.fileName)));
  const QByteArray existingPoster = encoded(picture(10, 10), "jpeg");
  writeAll(inLibrary(*withPoster.posterFileName), existingPoster);
  writeAll(manifestPath(), LibraryManifest{{video, withPoster}, {}}.encode());

  controller().load();
  settle();
  EXPECT_EQ(QImage::fromData(readAll(inLibrary(*video.posterFileName)), "JPEG").size(), QSize(64, 36));
  EXPECT_EQ(readAll(inLibrary(*withPoster.posterFileName)), existingPoster);  // no job for an existing poster
}

// The 1280x720 frame turned a quarter is 720x1280; fitted to the 640 limit it becomes 360x640,
// taller than wide.
TEST_F(PosterTest, ARotatedRecordingComesOutUpright) {
  // A clip whose track carries a quarter turn in its display matrix, as phones record portrait video.
  test::TestClip spec;
  spec.width = 1280;
  spec.height = 720;
  spec.seconds = 2.0;
  spec.withAudio = false;
  spec.container = test::TestClip::Container::quickTime;
  spec.rotationDegrees = 90;
  const QString path = writeClip(QStringLiteral("portrait.mov"), spec);

  const auto jpeg = generatePosterData(path);
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ(QImage::fromData(*jpeg, "JPEG").size(), QSize(360, 640));
}

// The 1000x500 picture is scaled to 256x128. The first lookup only reports loading, and a lookup
// after the file is removed must still return the cached image.
TEST_F(PosterTest, ThumbnailsOfImagesAreReadOnceAndStayBlankWhenUnreadable) {
  const OverlayLibraryItem image = imageItem(QStringLiteral("Big"));
  const OverlayLibraryItem broken = imageItem(QStringLiteral("Broken"));
  writeAll(inLibrary(image.fileName), encoded(picture(1000, 500), "png"));
  writeAll(inLibrary(broken.fileName), "not a picture");
  writeAll(manifestPath(), LibraryManifest{{image, broken}, {}}.encode());
  controller().load();

  EXPECT_TRUE(controller().thumbnail(image).isLoading);
  settle();
  const auto first = controller().thumbnail(image);
  EXPECT_FALSE(first.isLoading);
  EXPECT_EQ(first.image.size(), QSize(256, 128));
  // Served from memory: the file is not read again.
  QFile::remove(inLibrary(image.fileName));
  EXPECT_EQ(controller().thumbnail(image).image.size(), QSize(256, 128));

  // This first lookup starts the load of the broken file. After settle() its thumbnail is a null
  // image that is neither loading nor a placeholder, so it is not retried as pending.
  controller().thumbnail(broken);
  settle();
  const auto blank = controller().thumbnail(broken);
  EXPECT_TRUE(blank.image.isNull());
  EXPECT_FALSE(blank.isLoading);
  EXPECT_FALSE(blank.isPlaceholder);
}

}  // namespace
}  // namespace vidlark::library
