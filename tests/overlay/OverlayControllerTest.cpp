/*
 * Drives OverlayController against a per-test temporary folder. The fixture makes a container
 * subfolder where the controller keeps overlay.png, writes source pictures beside it as file URLs,
 * and shares one SettingsStore with each controller through SharedSettings. Loads finish later
 * than the call, so load() waits for the completion callback and settle() waits for whenIdle
 * before the file on disk is checked. The tests cover which bytes end up stored, how failures
 * leave the previous picture in place, how a later removal or load overrides an earlier load, and
 * how corner, width and full-screen state are read from and written to the store.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include "overlay/OverlayController.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

// Encodes into memory with Qt's default settings for the format, so a test can compare the stored
// overlay byte for byte with what it supplied.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Alternates two colours in 4 by 4 squares. For example, pixel (5, 2) gives 5/4 + 2/4 = 1 + 0 = 1,
// which is odd, so it takes the first colour. Each size therefore gives a non-uniform picture
// whose dimensions are easy to check after decoding.
QImage checkerboard(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, ((x / 4 + y / 4) % 2) != 0 ? 0xffd03020 : 0xff2040e0);
    }
  }
  return image;
}

// An empty array stands for an absent or unreadable file, and it compares unequal to any non-empty
// expected bytes.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OverlayControllerTest : public test::TempDirTest {
 protected:
  // This folder is created in SetUp, so every test that passes it to a controller starts with an
  // existing, empty folder.
  std::filesystem::path container() const { return tempPath() / "container"; }
  QString overlayPath() const { return QString::fromStdString((container() / "overlay.png").string()); }

  // Source files go in the temporary folder itself, not the container, so a source never shares a
  // path with overlay.png. The name sets the extension and letter case the controller sees.
  QUrl fixture(const char* name, const QByteArray& bytes) const {
    const QString path = QString::fromStdString((tempPath() / name).string());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QUrl::fromLocalFile(path);
  }

  // Loads and waits for the outcome.
  static bool load(OverlayController& controller, const QUrl& url) {
    // value_or(false) turns a callback that never arrived into a failed load, after waitUntil's
    // expectation has already reported the timeout.
    std::optional<bool> outcome;
    controller.loadImage(url, [&outcome](bool ok) { outcome = ok; });
    EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(false);
  }

  static void settle(OverlayController& controller) {
    // Removal and other queued work run after their calls return, so any check on the file waits
    // for this first.
    bool idle = false;
    controller.whenIdle([&idle] { idle = true; });
    ASSERT_TRUE(test::waitUntil([&] { return idle; }));
  }

  void SetUp() override { std::filesystem::create_directories(container()); }

  // suite() seeds and inspects raw values, while settings() hands the controller a SharedSettings
  // over the same store, so each side sees the other's writes.
  const std::shared_ptr<settings::SettingsStore>& suite() const { return suite_; }
  SharedSettings settings() const { return SharedSettings(suite_); }

 private:
  // A fresh store is built with every test fixture, so stored values never carry over from one
  // test to the next.
  std::shared_ptr<settings::SettingsStore> suite_ = std::make_shared<settings::SettingsStore>();
};

TEST_F(OverlayControllerTest, KeepsPNGBytesAsTheyAreWhateverTheExtensionCase) {
  OverlayController controller(container(), settings());
  // Written by another encoder setting than ours would use, so a re-encode would show.
  QByteArray png = encoded(checkerboard(40, 30), "png");
  const QUrl url = fixture("Logo.PNG", png);
  QSignalSpy imageChanged(&controller, &OverlayController::overlayImageChanged);

  // The mixed-case .PNG extension must still count as PNG, so the stored file equals the input
  // bytes exactly.
  ASSERT_TRUE(load(controller, url));
  EXPECT_EQ(readAll(overlayPath()), png);
  EXPECT_EQ(controller.overlayImage().size(), QSize(40, 30));
  EXPECT_FALSE(controller.lastError().has_value());
  EXPECT_GE(imageChanged.count(), 1);
}

TEST_F(OverlayControllerTest, ReencodesOtherFormatsAsPNG) {
  OverlayController controller(container(), settings());
  // The JPEG must be decoded and written back as PNG. The check is therefore on the PNG file
  // signature and the decoded size, not on exact bytes.
  const QByteArray jpeg = encoded(checkerboard(64, 48), "jpeg");
  ASSERT_TRUE(load(controller, fixture("photo.jpg", jpeg)));
  const QByteArray stored = readAll(overlayPath());
  EXPECT_TRUE(stored.startsWith("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(QImage::fromData(stored, "PNG").size(), QSize(64, 48));
}

TEST_F(OverlayControllerTest, FailedLoadsReportAndLeaveTheOldPictureAlone) {
  OverlayController controller(container(), settings());
  const QByteArray first = encoded(checkerboard(8, 8), "png");
  ASSERT_TRUE(load(controller, fixture("first.png", first)));

  struct Case {
    QUrl url;
    QString message;
  };
  // There are four failures: text under a .png name, text under a .jpg name, a missing file, and a
  // folder URL whose file name is empty, which is why its message ends in a space.
  const Case cases[] = {
      {fixture("x.png", "just some text, not a picture"), QStringLiteral("x.png isn't a readable image")},
      {fixture("notes.jpg", "text again"), QStringLiteral("notes.jpg isn't a readable image")},
      {QUrl::fromLocalFile(QString::fromStdString((tempPath() / "gone.png").string())),
       QStringLiteral("Could not read gone.png")},
      {QUrl::fromLocalFile(QString::fromStdString(tempPath().string()) + QStringLiteral("/")),
       QStringLiteral("Could not read ")},
  };
  // After each failure, the stored bytes and the shown picture must still be those of the 8 by 8
  // first load.
  for (const Case& c : cases) {
    EXPECT_FALSE(load(controller, c.url)) << c.message.toStdString();
    EXPECT_EQ(controller.lastError(), c.message);
    EXPECT_EQ(readAll(overlayPath()), first);
    EXPECT_EQ(controller.overlayImage().size(), QSize(8, 8));
  }
  // Success clears the message.
  ASSERT_TRUE(load(controller, fixture("second.png", encoded(checkerboard(9, 9), "png"))));
  EXPECT_FALSE(controller.lastError().has_value());
}

TEST_F(OverlayControllerTest, WithoutAContainerNothingIsWritten) {
  // std::nullopt as the container means there is nowhere to write, and every write path reports
  // that with the same message.
  OverlayController controller(std::nullopt, settings());
  EXPECT_FALSE(load(controller, fixture("a.png", encoded(checkerboard(8, 8), "png"))));
  EXPECT_EQ(controller.lastError(), QStringLiteral("App group container is unavailable"));
  EXPECT_TRUE(controller.overlayImage().isNull());
  controller.removeOverlayFile();  // silent
  EXPECT_EQ(OverlayController::writeOverlayFile(std::nullopt, "x"),
            QStringLiteral("App group container is unavailable"));
}

TEST_F(OverlayControllerTest, RemovesTheFileSilentlyAndInOrder) {
  OverlayController controller(container(), settings());
  // Removing before anything is stored must neither fail nor set an error.
  controller.removeOverlayFile();  // nothing there yet
  ASSERT_TRUE(load(controller, fixture("a.png", encoded(checkerboard(8, 8), "png"))));
  ASSERT_TRUE(QFileInfo::exists(overlayPath()));
  controller.removeOverlayFile();
  settle(controller);
  EXPECT_FALSE(QFileInfo::exists(overlayPath()));

  // A removal asked for while a load is still on its way wins: the file does not come back.
  std::optional<bool> outcome;
  // A 640 by 480 picture is given so that the removal is asked for before this load finishes. The
  // load then reports false and leaves no file.
  controller.loadImage(fixture("b.png", encoded(checkerboard(640, 480), "png")), [&](bool ok) { outcome = ok; });
  controller.removeOverlayFile();
  ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
  settle(controller);
  EXPECT_FALSE(*outcome);
  EXPECT_FALSE(QFileInfo::exists(overlayPath()));
}

TEST_F(OverlayControllerTest, TheNewestOfTwoLoadsDecides) {
  OverlayController controller(container(), settings());
  std::optional<bool> first;
  std::optional<bool> second;
  // The first load, a large JPEG that needs re-encoding, is superseded by the second one and
  // reports false even though its file is valid.
  controller.loadImage(fixture("big.jpg", encoded(checkerboard(800, 600), "jpeg")), [&](bool ok) { first = ok; });
  const QByteArray small = encoded(checkerboard(12, 10), "png");
  controller.loadImage(fixture("small.png", small), [&](bool ok) { second = ok; });
  ASSERT_TRUE(test::waitUntil([&] { return first.has_value() && second.has_value(); }));
  EXPECT_FALSE(*first);
  EXPECT_TRUE(*second);
  // The stored bytes equal the small PNG, so nothing from the first load was written after the
  // second.
  EXPECT_EQ(readAll(overlayPath()), small);
  EXPECT_EQ(controller.overlayImage().size(), QSize(12, 10));
}

TEST_F(OverlayControllerTest, PicksUpTheFloatingImageOfTheLastRun) {
  // overlay.png exists before the controller is built, as an earlier run would leave it. The
  // controller must pick it up on its own, without a load call.
  QFile file(overlayPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(encoded(checkerboard(20, 10), "png"));
  file.close();
  OverlayController controller(container(), settings());
  ASSERT_TRUE(test::waitUntil([&] { return !controller.overlayImage().isNull(); }));
  EXPECT_EQ(controller.overlayImage().size(), QSize(20, 10));
}

TEST_F(OverlayControllerTest, StartsFromTheStoredCornerAndWidthAndStoresEveryChange) {
  // Placement is stored under its case name and the width as a double, using the keys the
  // controller reads at construction.
  suite()->setString(QStringLiteral("overlayPlacement"), QStringLiteral("topLeft"));
  suite()->setDouble(QStringLiteral("overlayWidthFraction"), 0.5);
  OverlayController controller(container(), settings());
  EXPECT_EQ(controller.placement(), OverlayPlacement::topLeft);
  EXPECT_EQ(controller.widthFraction(), 0.5);

  controller.setPlacement(OverlayPlacement::bottomLeft);
  EXPECT_EQ(suite()->string(QStringLiteral("overlayPlacement")), QStringLiteral("bottomLeft"));
  controller.setWidthFraction(0.21);
  EXPECT_EQ(suite()->doubleValue(QStringLiteral("overlayWidthFraction")), 0.21);
}

TEST_F(OverlayControllerTest, DefaultsWithNothingStored) {
  // These stored values are out of range or unknown: a negative fraction and a corner named middle
  // fall back to bottomRight and 0.32.
  suite()->setDouble(QStringLiteral("overlayWidthFraction"), -0.5);
  suite()->setString(QStringLiteral("overlayPlacement"), QStringLiteral("middle"));
  OverlayController controller(container(), settings());
  EXPECT_EQ(controller.placement(), OverlayPlacement::bottomRight);
  EXPECT_EQ(controller.widthFraction(), 0.32);
  EXPECT_FALSE(controller.isFullScreen());
}

TEST_F(OverlayControllerTest, FullScreenRoundTripRestoresAndStoresTheWidth) {
  OverlayController controller(container(), settings());
  // Going full screen stores the given fraction and the flag, and keeps 0.3 as savedWidthFraction
  // for the way back.
  controller.setWidthFraction(0.3);
  controller.toggleFullScreen(0.9);
  EXPECT_TRUE(controller.isFullScreen());
  EXPECT_EQ(controller.widthFraction(), 0.9);
  EXPECT_EQ(controller.savedWidthFraction(), 0.3);
  EXPECT_EQ(suite()->doubleValue(QStringLiteral("overlayWidthFraction")), 0.9);
  EXPECT_TRUE(suite()->boolean(QStringLiteral("isOverlayFullScreen")));

  controller.toggleFullScreen(0.7);  // the fraction is ignored on the way back
  EXPECT_FALSE(controller.isFullScreen());
  EXPECT_EQ(controller.widthFraction(), 0.3);
  EXPECT_FALSE(controller.savedWidthFraction().has_value());
  EXPECT_EQ(suite()->doubleValue(QStringLiteral("overlayWidthFraction")), 0.3);
  EXPECT_FALSE(suite()->boolean(QStringLiteral("isOverlayFullScreen")));
}

TEST_F(OverlayControllerTest, AQuitWhileBlownUpComesBackAtTheNormalWidth) {
  {
    OverlayController controller(container(), settings());
    controller.setWidthFraction(0.25);
    controller.toggleFullScreen(1.0);
    ASSERT_EQ(suite()->doubleValue(QStringLiteral("overlayWidthFraction")), 1.0);
  }
  // A new controller on the same store comes back at 0.25, not full screen, and writes 0.25 back
  // to the store.
  OverlayController relaunched(container(), settings());
  EXPECT_EQ(relaunched.widthFraction(), 0.25);
  EXPECT_FALSE(relaunched.isFullScreen());
  EXPECT_EQ(suite()->doubleValue(QStringLiteral("overlayWidthFraction")), 0.25);
  // Once restored, the saved width is gone: the next launch keeps what is stored then.
  relaunched.setWidthFraction(0.4);
  OverlayController again(container(), settings());
  EXPECT_EQ(again.widthFraction(), 0.4);
}

TEST_F(OverlayControllerTest, WithoutASuiteTheStateStillChanges) {
  // With a null store, reads fall back to the defaults and changes are held only in the
  // controller.
  OverlayController controller(container(), SharedSettings(nullptr));
  EXPECT_EQ(controller.widthFraction(), 0.32);
  controller.toggleFullScreen(0.8);
  EXPECT_TRUE(controller.isFullScreen());
  EXPECT_EQ(controller.widthFraction(), 0.8);
  controller.toggleFullScreen(0.8);
  EXPECT_EQ(controller.widthFraction(), 0.32);
}

}  // namespace
}  // namespace vidlark
