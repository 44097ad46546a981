/*
 * Checks EffectImitationLayer, which draws a preview imitation of a camera effect, named by its
 * raw string, over a picture at a given clock time in seconds. The tests cover exact-name
 * matching, output size, empty and one-pixel inputs, device pixel ratio, animation cadence, and
 * that state kept between calls never changes a frame. They also sample pixels of the anaglyph,
 * the vignettes and the clock-driven readouts, and check the preview date and time formatters.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>
#include <cmath>

#include "effects/VideoEffect.h"
#include "mainwindow/EffectImitationLayer.h"
#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/PreviewDateFormatters.h"
#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/SecurityCamImitation.h"
#include "mainwindow/StillImitation.h"

namespace vidlark::mainwindow {
namespace {

using namespace std::chrono_literals;

// A picture with colour and detail, so every imitation changes it.
QImage testPicture(int width, int height, QColor tint = QColor(40, 90, 170)) {
  // A gradient plus a red block gives every effect colour and an edge to change.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, tint);
  gradient.setColorAt(1, QColor(230, 190, 120));
  painter.fillRect(image.rect(), gradient);
  painter.fillRect(QRectF(width * 0.3, height * 0.3, width * 0.2, height * 0.4), QColor(200, 40, 60));
  return image;
}

// Flat colour, so pixel samples can be compared with exact expected values.
QImage uniform(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// Fixed clock time. Its whole part is even and its fraction is .25, so by the rules tested below
// the VHS display and the record dot are both drawn.
const double kT = 787000000.25;

TEST(EffectImitationLayerTest, OnlyExactEffectNamesChangeThePicture) {
  struct Case {
    const char* raw;
    bool changes;
  };
  // Names must match exactly. Wrong case, trailing spaces, partial names, empty and "none" all
  // return the picture unchanged.
  const Case cases[] = {
      {"none", false},  {"", false},     {"Thermal", false}, {"oldtv", false}, {"thermal ", false},
      {"dream", false}, {"NONE", false}, {"thermal", true},  {"oldTV", true},  {"dreamSequence", true}};
  const QImage picture = testPicture(64, 36);
  EffectImitationLayer layer;
  for (const Case& c : cases) {
    const QImage out = layer.effectPreviewLayer(picture, QString::fromLatin1(c.raw), kT);
    EXPECT_EQ(out.size(), picture.size()) << c.raw;
    // Comparing with the input picture shows whether any pixel changed.
    EXPECT_EQ(out != picture, c.changes) << c.raw;
  }
}

TEST(EffectImitationLayerTest, EveryEffectHasAnImitationOfThePictureSize) {
  const QImage picture = testPicture(160, 90);
  EffectImitationLayer layer;
  for (const VideoEffect effect : allVideoEffects) {
    if (effect == VideoEffect::none) {
      continue;
    }
    // The raw name is turned into a QString from its Latin-1 bytes.
    const QString raw = QString::fromLatin1(rawValue(effect).data(), static_cast<qsizetype>(rawValue(effect).size()));
    const QImage out = layer.effectPreviewLayer(picture, raw, kT);
    EXPECT_EQ(out.size(), picture.size()) << raw.toStdString();
    // Converted to the input's format before comparing, so only the pixels are compared.
    EXPECT_NE(out.convertToFormat(QImage::Format_ARGB32_Premultiplied), picture) << raw.toStdString();
  }
}

TEST(EffectImitationLayerTest, EmptyPicturesDrawNothing) {
  EffectImitationLayer layer;
  // Both a null image and a zero-width image return a null result for every name, including
  // "none".
  for (const QImage& picture : {QImage(), QImage(0, 10, QImage::Format_ARGB32_Premultiplied)}) {
    for (const char* raw : {"none", "snow", "vhs", "thermal", "dreamSequence", "securityCam"}) {
      EXPECT_TRUE(layer.effectPreviewLayer(picture, QString::fromLatin1(raw), kT).isNull()) << raw;
    }
  }
  // One-pixel pictures are drawable: nothing divides by the size.
  for (const VideoEffect effect : allVideoEffects) {
    const QString raw = QString::fromLatin1(rawValue(effect).data(), static_cast<qsizetype>(rawValue(effect).size()));
    EXPECT_EQ(layer.effectPreviewLayer(testPicture(1, 1), raw, kT).size(), QSize(1, 1)) << raw.toStdString();
  }
}

TEST(EffectImitationLayerTest, DevicePixelPicturesAreDrawnAtTheirSizeInPoints) {
  QImage picture = testPicture(320, 180);
  picture.setDevicePixelRatio(2);
  EffectImitationLayer layer;
  // A 320×180 picture at ratio 2 is 160×90 in points. The effect draws at that size with ratio 1.
  const QImage out = layer.effectPreviewLayer(picture, u"vhs", kT);
  EXPECT_EQ(out.size(), QSize(160, 90));
  EXPECT_EQ(out.devicePixelRatio(), 1);
  // "none" hands back the picture as it came, still 320×180 pixels.
  EXPECT_EQ(layer.effectPreviewLayer(picture, u"none", kT).size(), QSize(320, 180));
}

// Animated effects fall into two cadences. Every other name, including wrong-case ones, gets none.
TEST(EffectImitationLayerTest, WhichEffectsAnimateAndHowOften) {
  struct Case {
    const char* raw;
    PreviewAnimation animation;
  };
  const Case cases[] = {
      {"oldTV", PreviewAnimation::displayRate},
      {"flame", PreviewAnimation::displayRate},
      {"vhs", PreviewAnimation::displayRate},
      {"snow", PreviewAnimation::displayRate},
      {"drunkMode", PreviewAnimation::displayRate},
      {"missionControl", PreviewAnimation::displayRate},
      {"dreamSequence", PreviewAnimation::displayRate},
      {"securityCam", PreviewAnimation::everySecond},
      {"thermal", PreviewAnimation::none},
      {"anaglyph3D", PreviewAnimation::none},
      {"cyberOps", PreviewAnimation::none},
      {"nightOps", PreviewAnimation::none},
      {"cableAccess", PreviewAnimation::none},
      {"xray", PreviewAnimation::none},
      {"noir", PreviewAnimation::none},
      {"none", PreviewAnimation::none},
      {"Snow", PreviewAnimation::none},
      {"", PreviewAnimation::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(previewAnimation(QString::fromLatin1(c.raw)), c.animation) << c.raw;
  }
  // Display-rate effects use the interval passed in, the security cam always ticks at 1000 ms, and
  // still effects get no interval.
  EXPECT_EQ(previewAnimationInterval(u"vhs", 40ms), 40ms);
  EXPECT_EQ(previewAnimationInterval(u"securityCam", 40ms), 1000ms);
  EXPECT_EQ(previewAnimationInterval(u"noir"), std::nullopt);
}

TEST(EffectImitationLayerTest, KeptAssetsGiveTheSamePictureAsAFreshStart) {
  const QImage picture = testPicture(200, 112);
  const QImage other = testPicture(200, 112, QColor(10, 160, 40));
  const QImage larger = testPicture(240, 135);
  for (const VideoEffect effect : allVideoEffects) {
    const QString raw = QString::fromLatin1(rawValue(effect).data(), static_cast<qsizetype>(rawValue(effect).size()));
    EffectImitationLayer used;
    // Earlier ticks at other times, with another picture and at another size, leave nothing behind.
    used.effectPreviewLayer(picture, raw, kT - 3.3);
    used.effectPreviewLayer(other, raw, kT + 1.7);
    used.effectPreviewLayer(larger, raw, kT + 0.4);
    const QImage reused = used.effectPreviewLayer(picture, raw, kT);
    EffectImitationLayer fresh;
    EXPECT_EQ(reused, fresh.effectPreviewLayer(picture, raw, kT)) << raw.toStdString();
    // And the picture that was handed in is untouched.
    EXPECT_EQ(picture, testPicture(200, 112)) << raw.toStdString();
  }
}

TEST(EffectImitationLayerTest, EarlierTicksOfTheSamePictureLeaveNothingBehind) {
  // The kept pieces stay across ticks of one picture (the flame's embers are redrawn only where they lie).
  const QImage picture = testPicture(200, 112);
  for (const char* raw : {"oldTV", "flame", "vhs", "snow", "drunkMode", "missionControl", "dreamSequence"}) {
    EffectImitationLayer used;
    for (int k = 1; k <= 12; ++k) {
      // Twelve earlier ticks, 0.37 s apart, of the same picture.
      used.effectPreviewLayer(picture, QString::fromLatin1(raw), kT - 0.37 * k);
    }
    EffectImitationLayer fresh;
    EXPECT_EQ(used.effectPreviewLayer(picture, QString::fromLatin1(raw), kT),
              fresh.effectPreviewLayer(picture, QString::fromLatin1(raw), kT))
        << raw;
  }
}

TEST(EffectImitationLayerTest, AnimatedImitationsMoveWithTheClock) {
  const QImage picture = testPicture(160, 90);
  EffectImitationLayer layer;
  for (const char* raw : {"oldTV", "flame", "vhs", "snow", "drunkMode", "missionControl", "dreamSequence"}) {
    const QImage a = layer.effectPreviewLayer(picture, QString::fromLatin1(raw), kT);
    // 0.3 s later an animated effect must differ; the still effects must match even 10.3 s apart.
    const QImage b = layer.effectPreviewLayer(picture, QString::fromLatin1(raw), kT + 0.3);
    EXPECT_NE(a, b) << raw;
  }
  for (const char* raw : {"thermal", "noir", "cableAccess"}) {
    EXPECT_EQ(layer.effectPreviewLayer(picture, QString::fromLatin1(raw), kT),
              layer.effectPreviewLayer(picture, QString::fromLatin1(raw), kT + 10.3))
        << raw;
  }
}

TEST(EffectImitationLayerTest, AnaglyphSideStripsShowOneCopyOnly) {
  const int w = 100, h = 40;
  const QImage grey = uniform(w, h, QColor(128, 128, 128));
  EffectImitationLayer layer;
  const QImage out = layer.effectPreviewLayer(grey, u"anaglyph3D", kT);
  const QColor red = previewColor(PreviewColor::red);
  const QColor cyan = previewColor(PreviewColor::cyan);
  // Each expected colour is the grey desaturated and then multiplied by the effect's red or cyan.
  const QRgb redCopy =
      PreviewColorMatrix().saturation(0).multiply(red.redF(), red.greenF(), red.blueF()).apply(grey).pixel(0, 0);
  const QRgb cyanCopy =
      PreviewColorMatrix().saturation(0).multiply(cyan.redF(), cyan.greenF(), cyan.blueF()).apply(grey).pixel(0, 0);
  // Allows one step of rounding per colour channel but needs an exact alpha.
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1 && qAlpha(a) == qAlpha(b);
  };
  // The outer six columns on each side hold only one copy: red at the left, cyan at the right.
  for (const int x : {0, 5}) {
    EXPECT_TRUE(near(out.pixel(x, h / 2), redCopy)) << x;
  }
  for (const int x : {w - 6, w - 1}) {
    EXPECT_TRUE(near(out.pixel(x, h / 2), cyanCopy)) << x;
  }
  // Between the strips the cyan copy is screened over the red one: brighter than either alone in every channel.
  for (const int x : {6, w / 2, w - 7}) {
    const QRgb both = out.pixel(x, h / 2);
    EXPECT_GT(qRed(both), qRed(cyanCopy)) << x;
    EXPECT_GT(qGreen(both), qGreen(redCopy)) << x;
    EXPECT_GE(qRed(both), qRed(redCopy)) << x;
    EXPECT_GE(qGreen(both), qGreen(cyanCopy)) << x;
  }
}

TEST(EffectImitationLayerTest, VignettesDarkenTheCornersNotTheCentre) {
  const QImage grey = uniform(640, 360, QColor(200, 200, 200));
  EffectImitationLayer layer;
  for (const char* raw : {"cyberOps", "nightOps", "noir", "securityCam", "oldTV"}) {
    const QImage out = layer.effectPreviewLayer(grey, QString::fromLatin1(raw), kT);
    const auto level = [&](int x, int y) { return qGray(out.pixel(x, y)); };
    const int centre = level(320, 180);
    // The centre must not be black, or a darker corner would prove nothing.
    EXPECT_GT(centre, 0) << raw;
    for (const QPoint corner : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 359), QPoint(639, 359)}) {
      EXPECT_LT(level(corner.x(), corner.y()), centre) << raw;
    }
  }
  // cyberOps: corners lie beyond the outer radius (220 points), so they carry the full 0.5 of black.
  const QImage cyber = layer.effectPreviewLayer(grey, u"cyberOps", kT);
  // Half the centre's green, give or take 2 for rounding.
  EXPECT_NEAR(qGreen(cyber.pixel(0, 0)), qGreen(cyber.pixel(320, 180)) * 0.5, 2);
}

TEST(EffectImitationLayerTest, ReadoutsFollowTheirSecondsAndHalfSeconds) {
  const QImage black = uniform(320, 180, Qt::black);
  EffectImitationLayer layer;
  // Counts near-white pixels, grey above 200, inside the box, edges included.
  const auto whiteCount = [](const QImage& image, QRect box) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        n += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
      }
    }
    return n;
  };
  const QRect corner(0, 0, 150, 60);
  // The VHS display is there in the first half of the second only.
  EXPECT_GT(whiteCount(layer.effectPreviewLayer(black, u"vhs", 1000.2), corner), 50);
  EXPECT_EQ(whiteCount(layer.effectPreviewLayer(black, u"vhs", 1000.7), corner), 0);
  // The record dot: red pixels beside "REC" on even seconds only.
  const auto redCount = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 24; ++x) {
        const QRgb p = image.pixel(x, y);
        n += qRed(p) > 120 && qGreen(p) < 90 ? 1 : 0;
      }
    }
    return n;
  };
  // 1000 is even and 1001 is odd.
  EXPECT_GT(redCount(layer.effectPreviewLayer(black, u"securityCam", 1000.3)), 20);
  EXPECT_EQ(redCount(layer.effectPreviewLayer(black, u"securityCam", 1001.3)), 0);
}

TEST(PreviewDateFormattersTest, DateAndTimeOfTheClockInTheUsersZone) {
  // The tests run with TZ=UTC.
  struct Case {
    double t;
    const char* date;
    const char* time;
  };
  // t = 0 is midnight at the start of 2001 in UTC. 2001 has 365 days, so 365 days reach 2002, and
  // 3661.75 s adds 01:01:01 with the fraction dropped.
  const Case cases[] = {{0, "01/01/2001", "00:00:00"}, {365 * 86400.0 + 3661.75, "01/01/2002", "01:01:01"}};
  for (const Case& c : cases) {
    EXPECT_EQ(formattedClockText(previewDateFormatter(), c.t), QString::fromLatin1(c.date));
    EXPECT_EQ(formattedClockText(previewTimeFormatter(), c.t), QString::fromLatin1(c.time));
  }
  // Each call returns the same formatter object.
  EXPECT_EQ(&previewDateFormatter(), &previewDateFormatter());
}

}  // namespace
}  // namespace vidlark::mainwindow
