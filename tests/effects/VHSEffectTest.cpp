/*
 * Tests the VHS overlay piece by piece, then the whole effect. The blinking readout and the
 * draining battery depend only on time and are checked against tables of cases. Their layouts are
 * checked in pixels at a 1280 × 720 frame, and the drawn QImage layers are read back.
 * splitChannels and applyVHS are rendered through a gfx::Context, and the last case removes the
 * wave kernel to check that the rest of the chain still runs.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <limits>

#include "effects/VHSEffect.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Unavailable.h"

namespace vidlark::effects {
namespace {

const QString kPlay = QString::fromUtf8("▶ PLAY");

TEST(VHSReadoutTest, BlinksByTheHalfSecond) {
  struct Case {
    double time;
    bool visible;
  };
  // Visibility follows the fractional part of the time: the first half of each second shows, the
  // second half hides. -0.25 falls in the second half of the second before zero, so it is hidden,
  // and 8.2e8 + 1.75 is hidden for the same reason.
  for (const Case& c : {Case{0, true}, Case{0.25, true}, Case{0.4999, true}, Case{0.5, false}, Case{0.99, false},
                        Case{1.0, true}, Case{-0.25, false}, Case{8.2e8, true}, Case{8.2e8 + 0.49, true},
                        Case{8.2e8 + 0.5, false}, Case{8.2e8 + 1.75, false}}) {
    EXPECT_EQ(vhsReadoutVisible(c.time), c.visible) << c.time;
  }
}

TEST(VHSReadoutTest, PixelTextSizesAndPlacement) {
  // At 720 lines the play text is set at 15.84 px in a 24-row bitmap, the clock at 14.4 px in 22 rows.
  const QImage play = makePixelText(kPlay, 0.11 * 720, 5);
  const QImage clock = makePixelText("12:00", 0.06 * 720, 3);
  ASSERT_FALSE(play.isNull());
  ASSERT_FALSE(clock.isNull());
  EXPECT_EQ(play.height(), 24);
  EXPECT_EQ(clock.height(), 22);
  EXPECT_GT(play.width(), clock.width());
  const VHSReadoutLayout layout = vhsReadoutLayout(1280, 720, play.size(), clock.size());
  // The play rectangle is 24 rows × 5 = 120 high, with y = 720 − 16 − 120 = 584, which leaves a 16
  // px margin.
  EXPECT_EQ(layout.play, QRectF(16, 720 - 16 - 120, 5.0 * play.width(), 120));
  // The clock sits 6 px beyond the play text: 22 rows × 3 = 66 high, at 584 − 6 − 66 = 512.
  EXPECT_EQ(layout.clock, QRectF(16, 584 - 6 - 66, 3.0 * clock.width(), 66));
  // A zero size or a zero scale gives a null image, not a blank bitmap.
  EXPECT_TRUE(makePixelText(kPlay, 0, 5).isNull());
  EXPECT_TRUE(makePixelText(kPlay, 10, 0).isNull());
}

TEST(VHSReadoutTest, EnlargedTextKeepsHardPixelBlocks) {
  const QImage play = makePixelText(kPlay, 0.11 * 720, 5);
  const QImage layer = drawVHSReadout(1280, 720, kPlay, "12:00");
  ASSERT_EQ(layer.size(), QSize(1280, 720));
  // The play rectangle starts 16 px from the left and the top; every source pixel became a 5 x 5 block, so a
  // block is either wholly opaque white or holds no opaque white at all (smoothing would blur the block edges).
  int whole = 0;
  for (int by = 0; by < play.height(); ++by) {
    for (int bx = 0; bx < play.width(); ++bx) {
      int white = 0;
      for (int dy = 0; dy < 5; ++dy) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(16 + 5 * by + dy));
        for (int dx = 0; dx < 5; ++dx) {
          white += row[16 + 5 * bx + dx] == qRgba(255, 255, 255, 255);
        }
      }
      EXPECT_TRUE(white == 0 || white == 25) << "block " << bx << "," << by << " has " << white;
      whole += white == 25;
      // A lit block must match a pure white pixel of the unscaled bitmap, so the enlarged pattern
      // copies the source.
      const bool sourceWhite = reinterpret_cast<const QRgb*>(play.constScanLine(by))[bx] == qRgba(255, 255, 255, 255);
      EXPECT_EQ(white == 25, sourceWhite) << "block " << bx << "," << by;
    }
  }
  // More than 20 whole blocks rules out a layer that passes only because it is blank.
  EXPECT_GT(whole, 20);
  EXPECT_TRUE(drawVHSReadout(1280, 720, "", "12:00").size() == QSize(1280, 720))
      << "an empty play text still makes its (blank) bitmap";
}

TEST(VHSBatteryTest, CellsDrainOverTwentyFourSecondsAndNeverReachZero) {
  struct Case {
    double time;
    int cells;
  };
  // One cell goes out every 6 s of a 24 s cycle. 8.2e8 leaves 16 after whole cycles, which falls
  // in [12, 18), so two cells show. Adding 2 gives 18, one cell, and adding 8 wraps to zero, all
  // four. Negative and infinite times are expected to show a full battery.
  for (const Case& c : {Case{0, 4}, Case{5.99, 4}, Case{6, 3}, Case{11.99, 3}, Case{12, 2}, Case{17.99, 2}, Case{18, 1},
                        Case{23.9, 1}, Case{24, 4}, Case{8.2e8, 2}, Case{8.2e8 + 2, 1}, Case{8.2e8 + 7.99, 1},
                        Case{8.2e8 + 8, 4}, Case{-1, 4}, Case{std::numeric_limits<double>::infinity(), 4}}) {
    EXPECT_EQ(vhsBatteryLitCells(c.time), c.cells) << c.time;
  }
  for (double t = 0; t < 48; t += 0.01) {
    const int n = vhsBatteryLitCells(t);
    ASSERT_GE(n, 1) << t;
    ASSERT_LE(n, 4) << t;
  }
}

TEST(VHSBatteryTest, GeometryAtTheFrameSize) {
  // Time 13 falls in [12, 18), so two cells are lit. The body is 0.052 × 1280 = 66.56 wide and
  // 0.46 of that, 30.6176, high. The line is 0.09 of the height.
  const VHSBatteryLayout b = vhsBatteryLayout(1280, 720, 13);
  EXPECT_DOUBLE_EQ(b.body.width(), 66.56);
  EXPECT_DOUBLE_EQ(b.body.height(), 30.6176);
  EXPECT_NEAR(b.lineWidth, 2.755584, 1e-9);
  // The right edge keeps the 16 px margin plus the terminal's width, a tenth of the body (6.656).
  EXPECT_DOUBLE_EQ(b.body.x(), 1280 - 16 - 66.56 - 6.656);
  EXPECT_DOUBLE_EQ(b.body.y(), 720 - 16 - 30.6176);
  EXPECT_DOUBLE_EQ(b.terminal.x(), b.body.right());
  EXPECT_NEAR(b.terminal.center().y(), b.body.center().y(), 1e-9);
  ASSERT_EQ(b.cells.size(), 2u);
  // Cells lie inside the outline, inset by 1.6 line widths on every side. The gap between cells is
  // 0.06 of the body width, 3.9936 px.
  const QRectF inner = b.body.adjusted(1.6 * b.lineWidth, 1.6 * b.lineWidth, -1.6 * b.lineWidth, -1.6 * b.lineWidth);
  EXPECT_DOUBLE_EQ(b.cells[0].x(), inner.x());
  EXPECT_NEAR(b.cells[1].x() - b.cells[0].right(), 0.06 * 66.56, 1e-9);
  // Four cells and three gaps fill the inner width exactly.
  const VHSBatteryLayout full = vhsBatteryLayout(1280, 720, 0);
  ASSERT_EQ(full.cells.size(), 4u);
  EXPECT_NEAR(full.cells[3].right(), inner.right(), 1e-9);
  EXPECT_EQ(vhsBatteryLayout(1280, 720, 0.5).lineWidth, vhsBatteryLayout(1280, 720, 0).lineWidth);
  // At 320 × 180 the same ratios give about 0.69 px, so the 1.5 px floor applies.
  EXPECT_DOUBLE_EQ(vhsBatteryLayout(320, 180, 0).lineWidth, 1.5) << "a small frame keeps a 1.5 px outline";
}

TEST(VHSBatteryTest, DrawsWhiteCellsInTheTopRightCorner) {
  // Time 19 falls in [18, 24) of the cycle, the stretch with one cell lit.
  const QImage layer = drawBatteryIcon(1280, 720, 19);  // one cell lit
  ASSERT_EQ(layer.size(), QSize(1280, 720));
  const VHSBatteryLayout b = vhsBatteryLayout(1280, 720, 19);
  // The layout's y grows upwards, so the lookup flips it into the image's top-down scanlines (row
  // 719 − y).
  auto at = [&](double x, double y) {
    return reinterpret_cast<const QRgb*>(layer.constScanLine(719 - static_cast<int>(y)))[static_cast<int>(x)];
  };
  EXPECT_EQ(at(b.cells[0].center().x(), b.cells[0].center().y()), qRgba(255, 255, 255, 255));
  // Five pixels past the gap lands inside the second cell, which is unlit at this time.
  const double emptyCellX = b.cells[0].right() + 0.06 * 66.56 + 5;
  EXPECT_LT(qAlpha(at(emptyCellX, b.body.center().y())), 255) << "the second cell is dark";
  EXPECT_EQ(at(b.body.x() + 1, b.body.center().y()), qRgba(255, 255, 255, 255)) << "outline";
  EXPECT_EQ(at(b.terminal.center().x(), b.terminal.center().y()), qRgba(255, 255, 255, 255));
  EXPECT_EQ(qAlpha(at(600, 360)), 0);
}

std::vector<gfx::Pixel> flat(int width, int height, gfx::Pixel colour) {
  return std::vector<gfx::Pixel>(static_cast<std::size_t>(width) * height, colour);
}

TEST(VHSChannelSplitTest, FlatGreyIsUnchangedAwayFromTheEdges) {
  const gfx::Pixel grey{0.3f, 0.3f, 0.3f, 1};
  const gfx::Image input = gfx::Image::fromPixels(64, 8, flat(64, 8, grey));
  const gfx::Image split = splitChannels(input, 5);
  gfx::Context context(1);
  // The rendered region runs from x = −5 to 69, 74 columns, so a 5 px shift can spill past both
  // sides of the 64 px input. at() adds 5 to turn an input x into a column.
  const auto pixels = context.renderPixels(split, {-5, 0, 69, 8});
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 74 + (x + 5)]; };
  for (int y = 0; y < 8; ++y) {
    for (int x = 5; x < 59; ++x) {
      const gfx::Pixel p = at(x, y);
      EXPECT_NEAR(p.r, grey.r, 1e-5) << x;
      EXPECT_NEAR(p.g, grey.g, 1e-5) << x;
      EXPECT_NEAR(p.b, grey.b, 1e-5) << x;
      EXPECT_NEAR(p.a, 1, 1e-5) << x;
    }
  }
  // Red is moved right and blue left: the left edge lacks red, the right edge blue; beyond them one channel.
  EXPECT_NEAR(at(2, 3).r, 0, 1e-6);
  EXPECT_NEAR(at(2, 3).b, grey.b, 1e-5);
  EXPECT_NEAR(at(61, 3).b, 0, 1e-6);
  EXPECT_NEAR(at(61, 3).r, grey.r, 1e-5);
  // Past the right edge (x = 66) only shifted red remains; past the left edge (x = −3) only blue.
  EXPECT_NEAR(at(66, 3).r, grey.r, 1e-5);
  EXPECT_NEAR(at(66, 3).g, 0, 1e-6);
  EXPECT_NEAR(at(-3, 3).b, grey.b, 1e-5);
  EXPECT_NEAR(at(-3, 3).g, 0, 1e-6);
}

// Brightest white in the readout's corner of a rendered frame (the readout is pure white, the picture is not).
int whitePixels(gfx::Context& context, const gfx::Image& image) {
  int count = 0;
  // The region x 16–200, y 600–700 overlaps the play text's rectangle, 584 to 704 in the layout's
  // upward y.
  for (const gfx::Pixel& p : context.renderPixels(image, {16, 600, 200, 700})) {
    count += p.r > 0.99f && p.g > 0.99f && p.b > 0.99f;
  }
  return count;
}

gfx::Image testPicture(const gfx::Rect& extent) {
  // A mid-dark blue-grey: never white, even after the saturation boost.
  return gfx::Image::constantColor({0.2, 0.25, 0.35}).cropped(extent);
}

TEST(VHSEffectTest, KeepsTheExtentAndBlinksTheReadout) {
  gfx::Context context(1);
  for (const gfx::Rect& extent : {gfx::Rect{0, 0, 1280, 720}, gfx::Rect{0, -120, 1280, 960}}) {
    const gfx::Image picture = testPicture(extent);
    // Both a frame-sized extent and a taller, offset one must come back unchanged, whether the
    // readout is shown or not.
    EXPECT_EQ(applyVHS(picture, 8.2e8).extent(), extent);
    EXPECT_EQ(applyVHS(picture, 8.2e8 + 0.7).extent(), extent);
  }
  const gfx::Image picture = testPicture({0, 0, 1280, 720});
  EXPECT_GT(whitePixels(context, applyVHS(picture, 8.2e8 + 0.2)), 200);
  EXPECT_EQ(whitePixels(context, applyVHS(picture, 8.2e8 + 0.7)), 0);
  // The battery is there in both halves of the second.
  const VHSBatteryLayout battery = vhsBatteryLayout(1280, 720, 8.2e8 + 0.7);
  // At 8.2e8 + 0.7 the cycle is at 16.7 s, so two cells are lit. The first cell must read white
  // even while the readout is hidden.
  const gfx::Pixel cell =
      context.pixelAt(applyVHS(picture, 8.2e8 + 0.7), static_cast<int>(battery.cells[0].center().x()),
                      static_cast<int>(battery.cells[0].center().y()));
  EXPECT_GT(cell.g, 0.99f);
}

TEST(VHSEffectTest, WithoutTheWaveKernelEveryOtherStepStillRuns) {
  // Unmade when this process builds it now, giving no output when it was built before.
  gfx::ScopedUnavailable noKernel({"vhsWave"}, {"vhsWave"});
  const gfx::Image picture = testPicture({0, 0, 1280, 720});
  const gfx::Image flatWave = applyVHSWave(picture, 8.2e8);
  // Without the kernel the wave step returns its input's own node, not a copy.
  EXPECT_EQ(flatWave.node(), picture.node()) << "the picture itself comes back";
  gfx::Context context(1);
  const gfx::Image out = applyVHS(picture, 8.2e8 + 0.2);
  EXPECT_EQ(out.extent(), picture.extent());
  EXPECT_GT(whitePixels(context, out), 200);
}

}  // namespace
}  // namespace vidlark::effects
