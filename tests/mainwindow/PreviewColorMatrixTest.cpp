/*
 * Tests PreviewColorMatrix, a chain of colour operations applied to premultiplied ARGB images with
 * an optional opacity, and the screen blend screenInPlace. Whole images must give exactly the same
 * pixels as 1 × 1 copies, so the multi-pixel row path cannot drift from the single-pixel path.
 * Single-pixel cases give expected values for each operation, including half-covered pixels. Other
 * tests check that the chain applies in the order written, that a half turn of hue moves red
 * towards cyan, and that opacity scales coverage and colour together. The helpers make 1 × 1
 * pixels and a repeatable pseudo-random picture.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTransform>

#include <cstdlib>
#include <functional>

#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/PreviewDrawing.h"

namespace vidlark::mainwindow {
namespace {

// A 1 x 1 premultiplied picture.
QImage pixel(int r, int g, int b, int a = 255) {
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  // On a premultiplied format the value is stored as given, so callers must keep r, g and b at or
  // below a.
  image.setPixel(0, 0, qRgba(r, g, b, a));
  return image;
}

void expectPixel(const QImage& image, int r, int g, int b, int a, const char* what) {
  // Colour channels may differ by 1 for rounding, but alpha must match exactly.
  const QRgb p = image.pixel(0, 0);
  EXPECT_NEAR(qRed(p), r, 1) << what;
  EXPECT_NEAR(qGreen(p), g, 1) << what;
  EXPECT_NEAR(qBlue(p), b, 1) << what;
  EXPECT_EQ(qAlpha(p), a) << what;
}

// Pixels of every kind, premultiplied: each alpha with channels from clear to full.
QImage variedPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // A fixed seed, with unsigned arithmetic wrapping, gives the same picture on every run.
  unsigned seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Alpha varies across the picture. For example, x = 1, y = 0 gives 37, and x = 7, y = 0
      // gives 259 % 256 = 3.
      const int a = (x * 37 + y * 11) % 256;
      // Taking each channel modulo a + 1 keeps it at or below alpha, as premultiplied pixels need.
      // At alpha 0, every channel is 0.
      const auto channel = [&](int shift) { return a == 0 ? 0 : static_cast<int>((seed >> shift) % (a + 1)); };
      image.setPixel(x, y, qRgba(channel(4), channel(12), channel(20), a));
    }
  }
  return image;
}

TEST(PreviewColorMatrixTest, WideRowsGiveTheSamePixelsAsSinglePixels) {
  // A row is worked on several pixels at a time and its last few one by one: every pixel must come out as it does
  // alone.
  const QImage picture = variedPicture(23, 16);
  const PreviewColorMatrix matrices[] = {
      PreviewColorMatrix().saturation(1.4),
      PreviewColorMatrix().saturation(0.92).contrast(0.88).brightness(0.03).hueRotation(41),
      PreviewColorMatrix().saturation(1.08).contrast(1.04).brightness(-0.07).multiply(1.0, 0.85, 0.7),
      PreviewColorMatrix().invert().brightness(0.2),
  };
  for (const PreviewColorMatrix& matrix : matrices) {
    for (const double opacity : {1.0, 0.55, 0.12}) {
      const QImage whole = matrix.apply(picture, opacity);
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
          // A one-pixel copy can only take the single-pixel path, which makes it the reference.
          const QImage alone = matrix.apply(picture.copy(x, y, 1, 1), opacity);
          // The comparison is exact, and it stops at the first mismatch.
          ASSERT_EQ(whole.pixel(x, y), alone.pixel(0, 0)) << x << ", " << y << " at opacity " << opacity;
        }
      }
    }
  }
}

TEST(PreviewColorMatrixTest, ScreenInPlaceGivesTheSamePixelsOnWideAndSingleRows) {
  const QImage layer = variedPicture(23, 16);
  // A 16 × 23 picture turned 90° is 23 × 16, the layer's size, but with content that differs from
  // the layer.
  const QImage target = variedPicture(16, 23).transformed(QTransform().rotate(90));
  QImage whole = target;
  screenInPlace(whole, layer);
  for (int y = 0; y < layer.height(); ++y) {
    for (int x = 0; x < layer.width(); ++x) {
      QImage alone = target.copy(x, y, 1, 1);
      screenInPlace(alone, layer.copy(x, y, 1, 1));
      ASSERT_EQ(whole.pixel(x, y), alone.pixel(0, 0)) << x << ", " << y;
    }
  }
}

TEST(PreviewColorMatrixTest, OperationsOnSinglePixels) {
  // The input is given premultiplied, and the expected r, g, b and a come out the same way,
  // compared within ±1 on colour.
  struct Case {
    const char* what;
    std::function<void(PreviewColorMatrix&)> chain;
    QRgb in;  // premultiplied
    int r, g, b, a;
  };
  // Worked values: contrast pivots at 127.5, so with ×2, 128 becomes 128.5 (129), 191 becomes
  // 254.5 and 64 becomes 0.5. With ×0.5, 255 becomes 191.25 and 0 becomes 63.75 (64). Brightness
  // 0.25 adds 63.75, so 100 gives 164 and 250 clamps at 255. Inverting premultiplied black at
  // alpha 128 gives a − 0 = 128. Saturation 0 of red at half cover scales the opaque result: 54 ×
  // 128 / 255 ≈ 27.
  const Case cases[] = {
      {"saturation 0 of red gives its luminance", [](auto& m) { m.saturation(0); }, qRgba(255, 0, 0, 255), 54, 54, 54,
       255},
      {"saturation 1 leaves colours", [](auto& m) { m.saturation(1); }, qRgba(200, 100, 50, 255), 200, 100, 50, 255},
      {"invert", [](auto& m) { m.invert(); }, qRgba(10, 20, 30, 255), 245, 235, 225, 255},
      {"multiply", [](auto& m) { m.multiply(0.5, 1, 0); }, qRgba(200, 100, 50, 255), 100, 100, 0, 255},
      {"contrast keeps mid grey", [](auto& m) { m.contrast(2); }, qRgba(128, 128, 128, 255), 129, 129, 129, 255},
      {"contrast doubles the distance from mid grey", [](auto& m) { m.contrast(2); }, qRgba(191, 64, 160, 255), 254, 1,
       192, 255},
      {"contrast below 1 pulls towards mid grey", [](auto& m) { m.contrast(0.5); }, qRgba(255, 0, 255, 255), 191, 64,
       191, 255},
      {"brightness adds and clamps", [](auto& m) { m.brightness(0.25); }, qRgba(0, 100, 250, 255), 64, 164, 255, 255},
      {"hue rotation keeps greys", [](auto& m) { m.hueRotation(120); }, qRgba(90, 90, 90, 255), 90, 90, 90, 255},
      {"hue rotation by 360 is none", [](auto& m) { m.hueRotation(360); }, qRgba(200, 40, 90, 255), 200, 40, 90, 255},
      // Premultiplied: half-covered white-after-invert stays half covered, never brighter than its coverage.
      {"invert of half-covered black", [](auto& m) { m.invert(); }, qRgba(0, 0, 0, 128), 128, 128, 128, 128},
      {"saturation of half-covered red", [](auto& m) { m.saturation(0); }, qRgba(128, 0, 0, 128), 27, 27, 27, 128},
      {"brightness leaves transparency", [](auto& m) { m.brightness(0.5); }, qRgba(0, 0, 0, 0), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh matrix is used for each case, so chains never carry over between cases.
    PreviewColorMatrix m;
    c.chain(m);
    QImage in(1, 1, QImage::Format_ARGB32_Premultiplied);
    in.setPixel(0, 0, c.in);
    expectPixel(m.apply(in), c.r, c.g, c.b, c.a, c.what);
  }
}

TEST(PreviewColorMatrixTest, ChainAppliesInTheOrderWritten) {
  // Invert then halve gives 0.5 from black; halve then invert gives 1.
  expectPixel(PreviewColorMatrix().invert().multiply(0.5, 0.5, 0.5).apply(pixel(0, 0, 0)), 128, 128, 128, 255,
              "invert, multiply");
  // Halving black gives 0, and inverting 0 gives 255.
  expectPixel(PreviewColorMatrix().multiply(0.5, 0.5, 0.5).invert().apply(pixel(0, 0, 0)), 255, 255, 255, 255,
              "multiply, invert");
  // One composed pass equals the passes one after another (no clamping in between is needed here).
  const QImage in = pixel(200, 120, 40);
  // The inputs keep every intermediate value in range, so two separate passes must equal one
  // composed pass.
  const QImage twoPasses = PreviewColorMatrix().contrast(1.2).apply(PreviewColorMatrix().saturation(0.5).apply(in));
  const QRgb p = twoPasses.pixel(0, 0);
  expectPixel(PreviewColorMatrix().saturation(0.5).contrast(1.2).apply(in), qRed(p), qGreen(p), qBlue(p), 255,
              "one pass");
}

TEST(PreviewColorMatrixTest, HueRotationByHalfATurnMovesRedTowardsCyan) {
  const QRgb p = PreviewColorMatrix().hueRotation(180).apply(pixel(255, 0, 0)).pixel(0, 0);
  EXPECT_LT(qRed(p), qGreen(p));
  EXPECT_LT(qRed(p), qBlue(p));
}

TEST(PreviewColorMatrixTest, OpacityScalesCoverageAndColour) {
  // Opacity scales the premultiplied colour and the alpha alike: 200 becomes 100, and 255 × 0.5 =
  // 127.5 rounds to 128.
  expectPixel(PreviewColorMatrix().apply(pixel(200, 100, 50), 0.5), 100, 50, 25, 128, "opacity 0.5");
  EXPECT_TRUE(PreviewColorMatrix().isIdentity());
  // Any operation, even a small brightness shift, makes the matrix no longer the identity.
  EXPECT_FALSE(PreviewColorMatrix().brightness(0.1).isIdentity());
}

}  // namespace
}  // namespace vidlark::mainwindow
