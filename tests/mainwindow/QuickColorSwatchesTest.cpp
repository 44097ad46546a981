#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "mainwindow/QuickColorSwatches.h"

namespace vidlark::mainwindow {
namespace {

TEST(ColorWheelGlyphTest, HuesRunClockwiseFromThreeOClock) {
  QImage wheel(16, 16, QImage::Format_ARGB32_Premultiplied);
  wheel.fill(Qt::transparent);
  {
    QPainter painter(&wheel);
    paintColorWheelIcon(painter, QRectF(0, 0, 16, 16), Qt::black);
  }
  // Angles are clockwise on screen from 3 o'clock (y grows downwards); each probe sits halfway out from the centre,
  // clear of the outline.
  const struct {
    int degrees;
    int hue;
  } probes[] = {{30, 30}, {60, 60}, {120, 120}, {180, 180}, {240, 240}, {330, 330}};
  for (const auto& probe : probes) {
    SCOPED_TRACE(probe.degrees);
    const double angle = probe.degrees * std::numbers::pi / 180;
    const QPoint at(static_cast<int>(std::floor(8 + 4.5 * std::cos(angle))),
                    static_cast<int>(std::floor(8 + 4.5 * std::sin(angle))));
    const QColor colour = wheel.pixelColor(at);
    EXPECT_EQ(colour.alpha(), 255);
    const int difference = std::abs(colour.hsvHue() - probe.hue);
    EXPECT_LE(std::min(difference, 360 - difference), 25) << colour.name().toStdString();
  }
}

}  // namespace
}  // namespace vidlark::mainwindow
