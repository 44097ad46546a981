/*
 * Tests the preview's geometry helpers against references computed in the test. transformedPicture
 * must match a bilinear sampler written here to within two code values. screenInPlace through a
 * transform must equal exactly screening an already transformed copy. halvedPicture must average 2
 * × 2 blocks, with clear padding on odd edges. DrunkModeImitation's output must stay close to
 * drunkAtFullSize, which repeats its steps at full size, for sway times whose blurs span the
 * full-size and half-size cases. Test pictures are seeded pseudo-random premultiplied pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "mainwindow/DrunkModeImitation.h"
#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/PreviewDrawing.h"

namespace vidlark::mainwindow {
namespace {

// Premultiplied pixels of every alpha, with fine detail (a warp that samples the wrong place shows at once).
QImage detailedPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  unsigned seed = 777;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Alpha stays between 128 and 255, so no pixel is nearly clear, and each channel is at most
      // alpha.
      const int a = 128 + (x * 13 + y * 7) % 128;
      const auto channel = [&](int shift) { return static_cast<int>((seed >> shift) % (a + 1)); };
      image.setPixel(x, y, qRgba(channel(4), channel(12), channel(20), a));
    }
  }
  return image;
}

// The bilinear sample of `picture` at the continuous point p (pixel i covers [i, i + 1]), transparent outside.
std::array<double, 4> bilinear(const QImage& picture, QPointF p) {
  // Pixel centres sit at i + 0.5, so the point moves by half a pixel first. For example, p.x = 3.5
  // gives sx = 3, x0 = 3 and full weight on pixel 3.
  const double sx = p.x() - 0.5, sy = p.y() - 0.5;
  const double x0 = std::floor(sx), y0 = std::floor(sy);
  std::array<double, 4> out{};
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const int x = static_cast<int>(x0) + dx, y = static_cast<int>(y0) + dy;
      // A neighbour outside the picture adds nothing, so edges fade towards transparent instead of
      // repeating the edge pixel.
      if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) {
        continue;
      }
      // With sx − x0 = 0.25, the left column gets weight 0.75 and the right 0.25. The two axes
      // multiply.
      const double w = (dx ? sx - x0 : 1 - (sx - x0)) * (dy ? sy - y0 : 1 - (sy - y0));
      const QRgb c = reinterpret_cast<const QRgb*>(picture.constScanLine(y))[x];
      out[0] += w * qRed(c), out[1] += w * qGreen(c), out[2] += w * qBlue(c), out[3] += w * qAlpha(c);
    }
  }
  return out;
}

int channelDifference(QRgb c, const std::array<double, 4>& want) {
  const int got[4] = {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
  int worst = 0;
  for (int i = 0; i < 4; ++i) {
    // The difference is rounded up per channel, with 1e-9 slack so a difference that is 2 up to
    // floating-point noise counts as 2, not 3. The worst of the four channels is returned.
    worst = std::max(worst, static_cast<int>(std::ceil(std::abs(got[i] - want[static_cast<std::size_t>(i)]) - 1e-9)));
  }
  return worst;
}

TEST(PreviewWarpTest, WarpsSampleWhereTheTransformSaysWithinACodeValueOrTwo) {
  const QImage picture = detailedPicture(61, 37);
  const QSizeF frame(61, 37);
  struct Case {
    const char* what;
    QTransform transform;
  };
  // The last case moves the picture fully outside the frame, so the reference is transparent
  // everywhere.
  const Case cases[] = {
      {"a fractional move", QTransform::fromTranslate(0.37, -1.61)},
      {"rotation, move and zoom about the centre", aboutCentre(frame, 8, QPointF(5.5, -3.25), 1.14)},
      {"a shrink", aboutCentre(frame, -3, QPointF(), 0.6)},
      {"a half-size picture doubled", QTransform::fromTranslate(-2, -2) * QTransform::fromScale(2, 2)},
      {"a turn about the vertical axis", yAxisRotation(frame, 3.7, 0.6)},
      {"the other way", yAxisRotation(frame, -2.5, 0.6)},
      {"entirely off the frame", QTransform::fromTranslate(500, 0)},
  };
  for (const Case& c : cases) {
    const QImage out = transformedPicture(picture, c.transform, picture.size());
    ASSERT_EQ(out.size(), picture.size()) << c.what;
    // Each output pixel centre is mapped back through the inverse transform to find where the
    // source should be sampled.
    const QTransform back = c.transform.inverted();
    int worst = 0;
    for (int y = 0; y < out.height(); ++y) {
      for (int x = 0; x < out.width(); ++x) {
        const QRgb got = reinterpret_cast<const QRgb*>(out.constScanLine(y))[x];
        worst = std::max(worst, channelDifference(got, bilinear(picture, back.map(QPointF(x + 0.5, y + 0.5)))));
      }
    }
    EXPECT_LE(worst, 2) << c.what;
  }
}

TEST(PreviewWarpTest, ScreeningThroughATransformIsScreeningTheTransformedLayer) {
  const QImage target = detailedPicture(45, 29);
  const QImage layer = detailedPicture(23, 15);
  for (const QTransform& transform :
       {QTransform::fromScale(45.0 / 23, 29.0 / 15), aboutCentre(QSizeF(23, 15), 0, QPointF(), 1.27),
        aboutCentre(QSizeF(45, 29), 11, QPointF(3, -2), 1.5)}) {
    QImage direct = target.copy();
    // The image comparison is exact: sampling while screening must match the separate warp bit for
    // bit.
    screenInPlace(direct, layer, transform);
    QImage viaCopy = target.copy();
    screenInPlace(viaCopy, transformedPicture(layer, transform, target.size()));
    EXPECT_EQ(direct, viaCopy);
  }
}

TEST(PreviewWarpTest, HalvedPicturesAverageTwoByTwoBlocksAndPadOddEdgesWithClear) {
  QImage picture(3, 3, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  const QRgb values[3][3] = {{qRgba(200, 0, 0, 200), qRgba(100, 0, 0, 100), qRgba(40, 40, 40, 40)},
                             {qRgba(0, 0, 0, 255), qRgba(20, 60, 100, 255), qRgba(8, 8, 8, 8)},
                             {qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 0), qRgba(4, 4, 4, 4)}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      picture.setPixel(x, y, values[y][x]);
    }
  }
  const QImage half = halvedPicture(picture);
  ASSERT_EQ(half.size(), QSize(2, 2));
  const auto near = [](QRgb got, int r, int g, int b, int a) {
    return std::abs(qRed(got) - r) <= 1 && std::abs(qGreen(got) - g) <= 1 && std::abs(qBlue(got) - b) <= 1 &&
           std::abs(qAlpha(got) - a) <= 1;
  };
  // Top-left block: red (200 + 100 + 0 + 20) / 4 = 80, and alpha (200 + 100 + 255 + 255) / 4 =
  // 202.5, which rounds to 203.
  EXPECT_TRUE(near(half.pixel(0, 0), 80, 15, 25, 203)) << std::hex << half.pixel(0, 0);
  // The values are (40 + 8 + 0 + 0) / 4 = 12.
  EXPECT_TRUE(near(half.pixel(1, 0), 12, 12, 12, 12)) << std::hex << half.pixel(1, 0);  // half of it is padding
  // The values are (255 + 0 + 0 + 0) / 4 = 63.75, which rounds to 64. This block's lower row is
  // padding.
  EXPECT_TRUE(near(half.pixel(0, 1), 64, 64, 64, 64)) << std::hex << half.pixel(0, 1);
  // Only the corner pixel is real, so 4 / 4 = 1.
  EXPECT_TRUE(near(half.pixel(1, 1), 1, 1, 1, 1)) << std::hex << half.pixel(1, 1);
}

// The drunk imitation as written: the tinted picture with its ghost, blurred and placed, all at full size.
QImage drunkAtFullSize(const QImage& picture, double t) {
  // The sway for time t sets the blur radius, the rotation, the offset and the ghost's offset.
  const DrunkSway sway = drunkSway(t);
  QImage swaying = PreviewColorMatrix().saturation(0.75).contrast(0.88).multiply(1.1, 1.0, 0.85).apply(picture);
  BlurredPicture ghost = blurredPicture(PreviewColorMatrix().saturation(0.75).apply(picture), 5);
  // A blurred ghost, laid over the tinted picture at 0.55 opacity.
  composite(swaying, PreviewColorMatrix().apply(ghost.image, 0.55), QPointF(ghost.origin) + sway.ghostOffset);
  const BlurredPicture blurred = blurredPicture(swaying, sway.blur);
  // The blurred image is translated by its origin, so that it lines up with the picture before the
  // sway's rotation, offset and kDrunkScale are applied about the centre.
  const QTransform place = QTransform::fromTranslate(blurred.origin.x(), blurred.origin.y()) *
                           aboutCentre(QSizeF(picture.size()), sway.rotation, sway.offset, kDrunkScale);
  return transformedPicture(blurred.image, place, picture.size());
}

TEST(PreviewWarpTest, DrunkSwayIsAsSoftAtHalfSizeAsTheFullSizeBlur) {
  // Stripes and dots a few pixels wide: their contrast after the blur is what the blur radius decides.
  QImage picture(241, 137, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(30, 60, 120));
  {
    QPainter painter(&picture);
    for (int x = 0; x < 241; x += 6) {
      painter.fillRect(QRect(x, 0, 3, 137), QColor(240, 220, 90));
    }
    for (int y = 0; y < 137; y += 10) {
      painter.fillRect(QRect(0, y, 241, 2), QColor(200, 30, 40));
    }
  }
  // sin(0.5t) picks the blur: 1.5 (full size), 1.7, 2.55 and 4.3 (half size).
  const auto blurAt = [](double s) { return 2 * std::asin(s); };
  for (const double t : {blurAt(-0.6), blurAt(-0.5), 0.0, blurAt(1.0)}) {
    const double blur = drunkSway(t).blur;
    DrunkModeImitation imitation;
    const QImage got = imitation.draw(picture, t);
    const QImage want = drunkAtFullSize(picture, t);
    ASSERT_EQ(got.size(), want.size());
    double total = 0;
    int worst = 0;
    for (int y = 0; y < got.height(); ++y) {
      for (int x = 0; x < got.width(); ++x) {
        const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
        for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)}) {
          total += std::abs(d);
          worst = std::max(worst, std::abs(d));
        }
      }
    }
    // This is the mean absolute difference per channel over all pixels. The loose worst-case bound
    // leaves room for the imitation's resampling at reduced size.
    const double mean = total / (4.0 * got.width() * got.height());
    EXPECT_LT(mean, 2.0) << "blur " << blur;
    EXPECT_LT(worst, 24) << "blur " << blur;
  }
}

}  // namespace
}  // namespace vidlark::mainwindow
