#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <numbers>

#include "lowerthird/ColorSwatch.h"

namespace vidlark::lowerthird {
namespace {

QImage paintedInFrame(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintColorWheel(painter, QRectF(0, 0, side, side), Qt::black);
  return image;
}

// The icon and the glyph painted into a button's frame are one drawing; a larger frame centres the 16-point wheel.
TEST(ColorWheelTest, HuesRunClockwiseFromThreeOClock) {
  const struct {
    const char* name;
    std::function<QImage()> draw;
    int side;
  } drawings[] = {
      {"icon", [] { return colorWheelIcon(Qt::black).pixmap(QSize(16, 16)).toImage(); }, 16},
      {"painted in 16 x 16", [] { return paintedInFrame(16); }, 16},
      {"painted in 22 x 22", [] { return paintedInFrame(22); }, 22},
  };
  // Angles are clockwise on screen from 3 o'clock (y grows downwards); each probe sits halfway out from the centre,
  // clear of the outline.
  const struct {
    int degrees;
    int hue;
  } probes[] = {{30, 30}, {60, 60}, {120, 120}, {180, 180}, {240, 240}, {330, 330}};
  for (const auto& drawing : drawings) {
    SCOPED_TRACE(drawing.name);
    const QImage wheel = drawing.draw();
    ASSERT_EQ(wheel.size(), QSize(drawing.side, drawing.side));
    const double centre = wheel.width() / 2.0;
    if (wheel.width() > 16) {
      // Outside the centred wheel the frame stays clear.
      EXPECT_EQ(wheel.pixelColor(1, static_cast<int>(centre)).alpha(), 0);
      EXPECT_EQ(wheel.pixelColor(static_cast<int>(centre), wheel.height() - 2).alpha(), 0);
    }
    for (const auto& probe : probes) {
      SCOPED_TRACE(probe.degrees);
      const double angle = probe.degrees * std::numbers::pi / 180;
      const QPoint at(static_cast<int>(std::floor(centre + 4.5 * std::cos(angle))),
                      static_cast<int>(std::floor(centre + 4.5 * std::sin(angle))));
      const QColor colour = wheel.pixelColor(at);
      EXPECT_EQ(colour.alpha(), 255);
      const int difference = std::abs(colour.hsvHue() - probe.hue);
      EXPECT_LE(std::min(difference, 360 - difference), 25) << colour.name().toStdString();
    }
  }
}

}  // namespace
}  // namespace vidlark::lowerthird
