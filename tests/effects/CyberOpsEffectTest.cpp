/*
 * Checks the digital rain that CyberOps builds on, then the finished effect. It covers the glyph
 * set, the column count, the per-glyph layout and the glyph choice that changes every quarter
 * second. It also covers the shared cache of text lines, the rendered rain image, and the graded,
 * screened picture. The layout tests pin exact numbers that follow from an 18 px column and a
 * 14-glyph trail. LinesAreMadeOncePerGlyph expects the process-wide cache to be empty when it
 * starts, so it relies on no earlier test in the process having drawn rain.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <limits>
#include <set>

#include "effects/CyberOpsEffect.h"
#include "effects/RainGlyphs.h"
#include "platform/gfx/Context.h"

namespace vidlark::effects {
namespace {

TEST(RainGlyphsTest, TheFortyTwoCharactersInOrder) {
  QString all;
  for (QChar c : rainGlyphs()) {
    all += c;
  }
  // The order matters because rainGlyphIndex values index into this sequence, so the expected
  // indices in GlyphsChangeFourTimesASecond depend on it.
  EXPECT_EQ(all, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%&");
}

TEST(DigitalRainLayoutTest, ColumnsAcrossTheLayer) {
  struct Case {
    double width;
    int columns;
  };
  // 1280 / 18 = 71.1 gives 71 and 640 / 18 = 35.6 gives 35, so the count is the whole number of 18
  // px columns. A width below one column, zero or NaN still yields one column.
  for (const Case& c : {Case{1280, 71}, Case{640, 35}, Case{36, 2}, Case{18, 1}, Case{17.9, 1}, Case{1, 1}, Case{0, 1},
                        Case{std::numeric_limits<double>::quiet_NaN(), 1}}) {
    EXPECT_EQ(rainColumnCount(c.width), c.columns) << c.width;
  }
  // A picture narrower than a column still gets its glyphs in column 0.
  bool any = false;
  // Samples in 0.1 s steps for up to 3 s because a narrow layer may show no glyph at a given
  // moment. The loop stops at the first moment that shows one.
  for (double t = 0; t < 3 && !any; t += 0.1) {
    for (const RainGlyph& g : digitalRainLayout(10, 100, t)) {
      EXPECT_EQ(g.column, 0);
      any = true;
    }
  }
  EXPECT_TRUE(any);
}

TEST(DigitalRainLayoutTest, FirstColumnEntersTheTopAfterATrailLength) {
  // Column 0 falls at 80 px/s from offset 0: its head starts at -252, so its last glyph (j = 13) reaches the top
  // row at t = 18 / 80.
  EXPECT_DOUBLE_EQ(rainHead(0, 0, 720), -252);
  // Keeps only column 0's glyphs so its entry moment can be checked on its own.
  auto columnZero = [](double t) {
    std::vector<RainGlyph> out;
    for (const RainGlyph& g : digitalRainLayout(1280, 720, t)) {
      if (g.column == 0) {
        out.push_back(g);
      }
    }
    return out;
  };
  EXPECT_TRUE(columnZero(0).empty());
  // 0.2249 and 0.2251 s fall on either side of 18 / 80 = 0.225 s, the moment the trail's last
  // glyph reaches the top row.
  EXPECT_TRUE(columnZero(0.2249).empty());
  const auto entered = columnZero(0.2251);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].trail, 13);
  // Baselines count up from the bottom edge, so a glyph just past the top sits at 720, less its
  // 0.008 px of travel, less one 18 px row.
  EXPECT_NEAR(entered[0].baselineY, 720 - 0.008 - 18, 1e-6) << "Hi - y - 18 with y = 0.0001 s x 80 px/s";
  EXPECT_DOUBLE_EQ(entered[0].x, 0);
  // At j = 13 the fade 1 - 13/14 is 1/14. Alpha is its square and brightness is half of it, the
  // same rule HeadIsBrightestAndTheTrailFades checks across a whole frame.
  EXPECT_NEAR(entered[0].alpha, (1.0 / 14) * (1.0 / 14), 1e-12);
  EXPECT_NEAR(entered[0].brightness, 0.5 / 14, 1e-12);

  // Column 1: speed fmod(12.9898, 140) + 80, start offset 12.9898, so its trail spans 252 px below its head.
  const double head = rainHead(1, 1.0, 720);
  // The head lies at the start offset 12.9898, plus the speed 92.9898 times 1 s, less the 252 px
  // (14 x 18) trail.
  EXPECT_NEAR(head, 12.9898 + 92.9898 - 252, 1e-9);
  for (const RainGlyph& g : digitalRainLayout(1280, 720, 1.0)) {
    if (g.column == 1) {
      EXPECT_NEAR(g.baselineY, 720 - (head + 18 * g.trail) - 18, 1e-9);
      // Each column sits 18 px right of the one before, so column 1 is at x = 18.
      EXPECT_DOUBLE_EQ(g.x, 18);
    }
  }
}

TEST(DigitalRainLayoutTest, HeadIsBrightestAndTheTrailFades) {
  // Requiring more than 300 glyphs at this large time makes the per-glyph checks below run over a
  // well-filled frame.
  const auto glyphs = digitalRainLayout(1280, 720, 8.2e8 + 3.3);
  ASSERT_GT(glyphs.size(), 300u);
  for (const RainGlyph& g : glyphs) {
    const double fade = 1 - g.trail / 14.0;
    // The head (trail 0) is a special case at full brightness and alpha. For example, trail 7
    // gives fade 0.5, so brightness is 0.25 and alpha is 0.25.
    EXPECT_DOUBLE_EQ(g.brightness, g.trail == 0 ? 1 : 0.5 * fade);
    EXPECT_DOUBLE_EQ(g.alpha, g.trail == 0 ? 1 : fade * fade);
    // Only glyphs whose baseline lies within one row of the layer are returned, from -18 up to
    // 702.
    EXPECT_GE(g.baselineY, -18.0);
    EXPECT_LE(g.baselineY, 720.0 - 18);
  }
}

TEST(DigitalRainLayoutTest, GlyphsChangeFourTimesASecond) {
  struct Case {
    int column, trail;
    double time;
    std::size_t glyph;
  };
  // k = |fmod(floor(4 t) + 7.31 i + 3.7 j, 42)|
  for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 7}, Case{0, 1, 0.25, 4}, Case{5, 13, 2.0, 8}, Case{70, 0, 0, 7},
                        Case{0, 0, -0.25, 1}, Case{0, 0, 10.5, 0}}) {
    // Column 1 at t = 0 gives 7.31, so glyph 7. At t = -0.25 the floor is -1, whose fmod is -1 and
    // whose absolute value is 1. At t = 10.5 the floor is 42, which wraps to 0.
    EXPECT_EQ(rainGlyphIndex(c.column, c.trail, c.time), c.glyph) << c.column << " " << c.trail << " " << c.time;
  }
  // The quarter-boundary checks run near zero and again near 8.2e8 s, where floor(4 t) must still
  // step exactly at each multiple of 0.25.
  for (double base : {0.0, 8.2e8}) {
    for (int q = 1; q < 12; ++q) {
      const double edge = base + 0.25 * q;
      for (int column : {0, 17, 70}) {
        for (int trail : {0, 6, 13}) {
          const std::size_t at = rainGlyphIndex(column, trail, edge);
          EXPECT_EQ(rainGlyphIndex(column, trail, edge + 0.2), at) << "steady within the quarter";
          // Just before each quarter, floor(4 t) is one lower while 7.31 i + 3.7 j stays the same,
          // so the index must differ.
          EXPECT_NE(rainGlyphIndex(column, trail, edge - 1e-5), at) << "changes at the quarter " << edge;
        }
      }
    }
  }
}

TEST(DigitalRainTest, LinesAreMadeOncePerGlyph) {
  // The cache is one process-wide object returned by reference, so its size counts every line made
  // by any draw so far.
  RainGlyphLineCache& cache = rainGlyphLineCache();
  EXPECT_EQ(cache.size(), 0u);
  drawDigitalRain(1280, 720, 8.2e8);
  EXPECT_GT(cache.size(), 0u);
  // Lines are kept per glyph, so the cache can never hold more than the 42 glyphs.
  EXPECT_LE(cache.size(), kRainGlyphCount);
  // Twelve seconds of quarter-second frames, 48 glyph changes in all, must between them show every
  // glyph.
  for (double t = 8.2e8; t < 8.2e8 + 12; t += 0.25) {
    drawDigitalRain(1280, 720, t);
  }
  ASSERT_EQ(cache.size(), kRainGlyphCount) << "every glyph has been drawn by now";
  const text::Font font = text::Font::named("Menlo-Bold", kRainFontSize);
  // Keeps the address of the line for A so later draws can be shown to return the same object, not
  // a new one.
  const text::TextLine* a = &cache.line(QChar(u'A'), font);
  for (double t = 8.2e8 + 100; t < 8.2e8 + 104; t += 0.25) {
    drawDigitalRain(1280, 720, t);
  }
  EXPECT_EQ(cache.size(), kRainGlyphCount) << "no line is made once all 42 exist";
  EXPECT_EQ(&cache.line(QChar(u'A'), font), a) << "the same line is reused";
  EXPECT_EQ(a->text(), "A");
}

TEST(DigitalRainTest, SameTimeSameRainAndHeadsInBrightGreen) {
  const double t = 8.2e8 + 0.6;
  // Two draws at the same time must match exactly. A quarter second later the glyphs change, so
  // the frame must differ.
  const QImage a = drawDigitalRain(1280, 720, t);
  const QImage b = drawDigitalRain(1280, 720, t);
  ASSERT_EQ(a.size(), QSize(1280, 720));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, drawDigitalRain(1280, 720, t + 0.25));

  // The most opaque pixels are heads: (0.1, 1, 0.15) at full alpha.
  int best = 0;
  QRgb brightest = 0;
  for (int y = 0; y < a.height(); ++y) {
    // Reads each row as 32-bit QRgb values so qRed, qGreen, qBlue and qAlpha can unpack each
    // pixel.
    const auto* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (qGreen(row[x]) > best) {
        best = qGreen(row[x]);
        brightest = row[x];
      }
    }
  }
  EXPECT_EQ(qAlpha(brightest), 255);
  EXPECT_EQ(qGreen(brightest), 255);
  // The head colour (0.1, 1, 0.15) in 8 bits gives red 25.5 and blue 38.25, hence 26 and 38 give
  // or take one.
  EXPECT_NEAR(qRed(brightest), 26, 1);
  EXPECT_NEAR(qBlue(brightest), 38, 1);
}

TEST(CyberOpsTest, AGreyPictureTurnsDeepGreen) {
  // The tint dominates: green well above red and blue. With the monochrome colour at a quarter strength the picture
  // stays a dark grey, its green barely above the other two.
  gfx::Context context(1);
  for (double grey : {0.6, 0.75, 0.9}) {
    const gfx::Image input = gfx::Image::constantColor({grey, grey, grey}).cropped({0, 0, 1280, 720});
    double r = 0, g = 0, b = 0;
    // Sums each channel over all 1280 x 720 pixels so the channels can be compared and a mean
    // green per pixel taken.
    for (const gfx::Pixel& p : context.renderPixels(applyCyberOps(input, 8.2e8 + 1), {0, 0, 1280, 720})) {
      r += p.r;
      g += p.g;
      b += p.b;
    }
    EXPECT_GT(g, 4 * r) << grey;
    EXPECT_GT(g, 4 * b) << grey;
    EXPECT_GT(g / (1280 * 720), 0.05) << grey;
  }
}

TEST(CyberOpsTest, GradesGreenScreensTheRainAndKeepsTheExtent) {
  gfx::Context context(1);
  // The second extent starts 120 rows above the origin and is taller than the render window. The
  // effect must return exactly the input's extent in both cases.
  for (const gfx::Rect& extent : {gfx::Rect{0, 0, 1280, 720}, gfx::Rect{0, -120, 1280, 960}}) {
    const gfx::Image input = gfx::Image::constantColor({0.9, 0.85, 0.8}).cropped(extent);
    const gfx::Image out = applyCyberOps(input, 8.2e8 + 1);
    EXPECT_EQ(out.extent(), extent);
    const auto pixels = context.renderPixels(out, {0, 0, 1280, 720});
    // The grade is a green monochrome; the rain only lightens it, most of all in the green channel.
    float minGreen = 10, maxGreen = 0;
    for (const gfx::Pixel& p : pixels) {
      EXPECT_GE(p.g, p.r);
      EXPECT_GE(p.g, p.b);
      minGreen = std::min(minGreen, p.g);
      maxGreen = std::max(maxGreen, p.g);
    }
    // Where no rain falls, the grade's green: luma 0.707 darkened to 0.478, at full strength in green.
    EXPECT_NEAR(minGreen, 0.478f, 0.01f);
    EXPECT_GT(maxGreen, 0.9f) << "rain heads are screened on at full green";
  }
  // A zero-width extent must come back as an empty image.
  const gfx::Image empty = gfx::Image::constantColor({1, 1, 1}).cropped({10, 10, 0, 5});
  EXPECT_TRUE(applyCyberOps(empty, 0).isEmpty());
}

}  // namespace
}  // namespace vidlark::effects
