#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <vector>

#include "effects/CableAccessEffect.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Unavailable.h"
#include "platform/text/TextLine.h"

namespace vidlark::effects {
namespace {

TEST(CableAccessCaptionTest, DotBlinksBySecondParityAndTheTextStaysPut) {
  struct Case {
    double time;
    bool dot;
  };
  for (const Case& c : {Case{0, true}, Case{0.999, true}, Case{1, false}, Case{1.999, false}, Case{2, true},
                        Case{-0.5, false}, Case{8.2e8, true}, Case{8.2e8 + 1.25, false}}) {
    EXPECT_EQ(cableAccessDotVisible(c.time), c.dot) << c.time;
    const CableAccessCaptionLayout layout = cableAccessCaptionLayout(1280, 720, c.time, "10:20:30");
    EXPECT_EQ(layout.dot.has_value(), c.dot) << c.time;
    EXPECT_EQ(layout.liveBaseline, QPointF(16 + 0.75 * 44.64, 704 - 2 * 58.032)) << "LIVE never moves";
    EXPECT_EQ(layout.liveText, "LIVE 10:20:30");
  }
}

TEST(CableAccessCaptionTest, GeometryAtTheFrameSize) {
  const CableAccessCaptionLayout layout = cableAccessCaptionLayout(1280, 720, 0, "00:00:00");
  EXPECT_DOUBLE_EQ(layout.fontSize, 44.64);
  EXPECT_DOUBLE_EQ(layout.strokeWidth, 4.0176);
  EXPECT_EQ(layout.stationText, QString::fromUtf8("CH 3 • LOCAL ACCESS"));
  EXPECT_DOUBLE_EQ(layout.stationBaseline.x(), 16);
  EXPECT_DOUBLE_EQ(layout.stationBaseline.y(), 704 - 58.032);
  ASSERT_TRUE(layout.dot.has_value());
  EXPECT_DOUBLE_EQ(layout.dot->x(), 16);
  EXPECT_DOUBLE_EQ(layout.dot->y(), 704 - 2 * 58.032 + 0.18 * 44.64);
  EXPECT_DOUBLE_EQ(layout.dot->width(), 0.4 * 44.64);
  EXPECT_DOUBLE_EQ(layout.dot->height(), 0.4 * 44.64);
  // The margin comes from the width for both axes.
  const CableAccessCaptionLayout wide = cableAccessCaptionLayout(1600, 720, 0, "");
  EXPECT_DOUBLE_EQ(wide.stationBaseline.x(), 20);
  EXPECT_DOUBLE_EQ(wide.stationBaseline.y(), 700 - 58.032);
}

TEST(CableAccessCaptionTest, EveryGlyphIsOutlinedIncludingTheBullet) {
  const QImage layer = drawCableAccessHUD(1280, 720, 0, "12:34:56");
  ASSERT_EQ(layer.size(), QSize(1280, 720));
  const CableAccessCaptionLayout layout = cableAccessCaptionLayout(1280, 720, 0, "12:34:56");
  const text::Font font = text::Font::named("Impact", layout.fontSize);
  // The bullet's ink box on the layer: after "CH 3 " on the first row.
  const double before = text::TextLine(font, u"CH 3 ").typographicWidth();
  const text::LineBounds ink = text::TextLine(font, u"\u2022").opticalBounds();
  ASSERT_FALSE(ink.isEmpty());
  const double grow = layout.strokeWidth;
  const int x0 = static_cast<int>(std::floor(layout.stationBaseline.x() + before + ink.x - grow));
  const int x1 = static_cast<int>(std::ceil(layout.stationBaseline.x() + before + ink.maxX() + grow));
  const int y0 = static_cast<int>(std::floor(layout.stationBaseline.y() + ink.y - grow));
  const int y1 = static_cast<int>(std::ceil(layout.stationBaseline.y() + ink.maxY() + grow));
  int black = 0, yellow = 0;
  for (int y = y0; y < y1; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(719 - y));
    for (int x = x0; x < x1; ++x) {
      const QRgb p = row[x];
      black += qAlpha(p) == 255 && qRed(p) < 30 && qGreen(p) < 30;
      yellow += qAlpha(p) == 255 && qRed(p) > 240 && qGreen(p) > 200 && qBlue(p) < 30;
    }
  }
  EXPECT_GT(black, 20) << "the bullet has its black outline";
  EXPECT_GT(yellow, 4) << "and its yellow fill";
  // The dot (no outline) is plain yellow at its centre, and gone in odd seconds.
  const QPointF centre = layout.dot->center();
  auto at = [](const QImage& image, QPointF p) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(719 - static_cast<int>(p.y())))[static_cast<int>(p.x())];
  };
  EXPECT_EQ(at(layer, centre), qRgba(255, 219, 0, 255));
  EXPECT_EQ(qAlpha(at(drawCableAccessHUD(1280, 720, 1, "12:34:56"), centre)), 0);
}

// A picture with a red strip `strip` pixels wide on the left and blue elsewhere.
gfx::Image stripedPicture(double strip) {
  const gfx::Image blue = gfx::Image::constantColor({0.1, 0.2, 0.9}).cropped({0, 0, 1280, 720});
  return gfx::Image::constantColor({0.9, 0.1, 0.1}).cropped({0, 0, strip, 720}).compositedOver(blue);
}

TEST(CableAccessEffectTest, ZoomCutsAboutThreePercentOffEachSide) {
  gfx::Context context(1);
  // (1 - 1 / 1.06) / 2 of 1280 is 36.2 px: a 30 px strip is cut away, a 50 px one still shows at the edge.
  const gfx::Pixel cut = context.pixelAt(applyCableAccess(stripedPicture(30), 8.2e8 + 1), 4, 360);
  EXPECT_GT(cut.b, cut.r);
  const gfx::Pixel kept = context.pixelAt(applyCableAccess(stripedPicture(50), 8.2e8 + 1), 4, 360);
  EXPECT_GT(kept.r, kept.b);
  for (const gfx::Rect& extent : {gfx::Rect{0, 0, 1280, 720}, gfx::Rect{0, -120, 1280, 960}}) {
    EXPECT_EQ(applyCableAccess(gfx::Image::constantColor({0.5, 0.5, 0.5}).cropped(extent), 8.2e8).extent(), extent);
  }
}

// Pixels of a row that lie strictly between its two ends' levels (by more than a tenth of the step).
int betweenLevels(const std::vector<float>& row) {
  const float low = row.front(), high = row.back(), margin = 0.1f * (high - low);
  int count = 0;
  for (float v : row) {
    count += v > low + margin && v < high - margin;
  }
  return count;
}

TEST(CableAccessEffectTest, CaptionIsSoftenedWithThePicture) {
  gfx::ScopedUnavailable noGrain({"CIRandomGenerator"}, {"CIRandomGenerator"});
  const gfx::Image grey = gfx::Image::constantColor({0.5, 0.5, 0.5}).cropped({0, 0, 1280, 720});
  const double t = 8.2e8;  // even second: the dot is shown
  const CableAccessCaptionLayout layout = cableAccessCaptionLayout(1280, 720, t, "");
  const int y = static_cast<int>(layout.dot->center().y());
  const int x0 = 8, x1 = static_cast<int>(layout.dot->center().x()) + 1;
  // Across the dot's left edge: its alpha in the layer, the red channel in the frame.
  const QImage layer = drawCableAccessHUD(1280, 720, t, "");
  std::vector<float> drawn, shown;
  const auto* line = reinterpret_cast<const QRgb*>(layer.constScanLine(719 - y));
  for (int x = x0; x < x1; ++x) {
    drawn.push_back(static_cast<float>(qAlpha(line[x])));
  }
  gfx::Context context(1);
  for (const gfx::Pixel& p : context.renderPixels(applyCableAccess(grey, t), {x0, y, x1, y + 1})) {
    shown.push_back(p.r);
  }
  EXPECT_LE(betweenLevels(drawn), 1) << "the layer's edge is antialiased only";
  EXPECT_GE(betweenLevels(shown), 2) << "the frame's edge is blurred";
}

}  // namespace
}  // namespace vidlark::effects
