/*
 * Tests LowerThirdBar, which renders a 1280-pixel-wide premultiplied ARGB bar: a fill with a white
 * accent line at the top and shading at the bottom, plus one line of text. The text is either
 * placed by alignment or scrolled as a marquee, with its position taken from an injected reference
 * clock. The static layout function computes the placement that render draws, and render returns
 * its last bitmap when nothing shown has changed. An optional job runner lays out new text off the
 * frame path, and the old text stays on screen until the new one is ready. LowerThirdBarTextThread
 * runs posted jobs one at a time, and LowerThirdBarSettings::read and effectiveLowerThirdText turn
 * stored settings into the bar's input.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bar/LowerThirdBar.h"
#include "bar/LowerThirdBarTextThread.h"
#include "platform/settings/SettingsStore.h"
#include "platform/text/Font.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/TextLine.h"
#include "settings/SharedSettings.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {
namespace {

// Reads a pixel with y counted up from the bottom row, so yUp = 0 is the lowest row; layout values
// such as baselineY are read in the same upward coordinates.
QRgb probe(const QImage& image, int x, int yUp) {
  return image.pixel(x, image.height() - 1 - yUp);
}

// Uses the bar's own font name and size, so expected widths and ink bounds are measured
// independently of layout.
text::TextLine barLine(const QString& text) {
  return text::TextLine(text::Font::named(LowerThirdBar::kFontName, LowerThirdBar::kFontSize), text);
}

// A pure blue fill and pure red text with no shadow let a probe tell ink from fill by a single
// channel.
LowerThirdBarSettings plainSettings(const QString& text) {
  LowerThirdBarSettings settings;
  settings.barColor = QColor(0, 0, 255);
  settings.textColor = QColor(255, 0, 0);
  settings.textShadow = false;
  settings.text = text;
  return settings;
}

// Returns tb on every call, so the scroll position depends on nothing but tb.
LowerThirdBar::ReferenceClock fixedClock(double tb) {
  return [tb] { return tb; };
}

// The lift adds its 36 rows, 83 + 36 = 119. A lift of 35.5 also gives 119, while 0.4, negative and
// NaN lifts give the plain 83.
TEST(LowerThirdBarTest, BitmapIs83RowsOr119WithTheSafeAreaLift) {
  const struct {
    double lift;
    int rows;
  } cases[] = {{0, 83}, {36, 119}, {35.5, 119}, {-5, 83}, {0.4, 83}, {std::nan(""), 83}};
  LowerThirdBar bar(fixedClock(0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lift);
    QImage image = bar.render(plainSettings("Hello"), c.lift);
    // The width stays 1280 whatever the lift.
    EXPECT_EQ(image.size(), QSize(1280, c.rows));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  }
}

TEST(LowerThirdBarTest, FillShadingAndAccentLine) {
  LowerThirdBar bar(fixedClock(0));
  for (double lift : {0.0, 36.0}) {
    SCOPED_TRACE(lift);
    LowerThirdBarSettings settings = plainSettings("");
    settings.barColor = QColor(0x18, 0x8A, 0x8A);
    QImage image = bar.render(settings, lift);
    // top is the highest row in probe's upward coordinates.
    int top = image.height() - 1;
    // The top rows are an opaque white accent line across the full width.
    EXPECT_EQ(probe(image, 640, top), qRgba(255, 255, 255, 255));
    EXPECT_EQ(probe(image, 5, top - 1), qRgba(255, 255, 255, 255));  // 2.905 rows: two full, one partial
    // Four rows below the top, the plain bar colour is back.
    EXPECT_EQ(probe(image, 640, top - 4), qRgba(0x18, 0x8A, 0x8A, 255));
    EXPECT_EQ(probe(image, 640, 20), qRgba(0x18, 0x8A, 0x8A, 255));
    // The shading darkens the bottom rows and is gone by row 10.
    QRgb bottom = probe(image, 640, 0);
    // The bottom row is darkened by about 28%: 0x8A * 0.72 is about 99 green, and 6 levels of
    // slack are allowed.
    EXPECT_NEAR(qGreen(bottom), 0x8A * (1 - 0.28), 6);
    EXPECT_LT(qGreen(probe(image, 640, 0)), qGreen(probe(image, 640, 5)));
    EXPECT_EQ(probe(image, 640, 10), qRgba(0x18, 0x8A, 0x8A, 255));
  }
}

// Alpha is opacity * 255 after clamping to [0, 1]. For example, 0.5 gives 127.5, which is near
// 128; 3 gives 255; and -1 gives 0.
TEST(LowerThirdBarTest, OpacityAppliesToTheFillOnlyAndIsClamped) {
  const struct {
    double opacity;
    int alpha;
  } cases[] = {{1, 255}, {0.5, 128}, {0, 0}, {3, 255}, {-1, 0}};
  LowerThirdBar bar(fixedClock(0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    LowerThirdBarSettings settings = plainSettings("");
    settings.barColor = QColor(200, 100, 50);
    settings.opacity = c.opacity;
    QImage image = bar.render(settings, 0);
    QRgb middle = probe(image, 100, 40);
    EXPECT_NEAR(qAlpha(middle), c.alpha, 1);
    EXPECT_NEAR(qRed(middle), 200 * c.alpha / 255.0, 1);  // premultiplied
    // The accent line stays opaque white at every opacity.
    EXPECT_EQ(probe(image, 100, 82), qRgba(255, 255, 255, 255));
    // The shaded bottom row is more opaque than the middle, even at opacity 0. When the middle is
    // already 255, the bound of 254 forces the bottom to be 255 too.
    EXPECT_GT(qAlpha(probe(image, 100, 0)), qAlpha(middle) == 255 ? 254 : qAlpha(middle));
  }
}

// The expected ink starts are a 24-pixel margin when leading, 1256 = 1280 - 24 minus the width
// when trailing, and half the spare width when centred.
TEST(LowerThirdBarTest, StaticTextIsAlignedAndCentredInTheTextBand) {
  const QString text = "Hello World";
  text::TextLine line = barLine(text);
  const text::LineBounds& b = line.opticalBounds();
  const struct {
    LowerThirdTextAlignment alignment;
    double inkLeft;
  } cases[] = {
      {LowerThirdTextAlignment::leading, 24},
      {LowerThirdTextAlignment::center, (1280 - b.width) / 2},
      {LowerThirdTextAlignment::trailing, 1256 - b.width},
  };
  for (double lift : {0.0, 36.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.alignment));
      // The surrounding spaces and newline do not shift the ink: the expectations come from the
      // bare "Hello World".
      LowerThirdBarSettings settings = plainSettings("  " + text + "\n");
      settings.alignment = c.alignment;
      LowerThirdBarLayout placed = LowerThirdBar::layout(settings, lift, 1000);
      EXPECT_FALSE(placed.scrolling);
      ASSERT_EQ(placed.copiesX.size(), 1u);
      // copiesX holds the line origin; adding the optical x gives where the ink begins.
      EXPECT_NEAR(placed.copiesX[0] + b.x, c.inkLeft, 1e-9);
      // The ink is centred vertically in a text band 80.095 rows tall that starts at the lift.
      EXPECT_NEAR(placed.baselineY + b.y + b.height / 2, lift + 80.095 / 2, 1e-9);

      // The drawn ink starts where the layout says: "H"'s stem is text-coloured, the column left of it is not.
      LowerThirdBar bar(fixedClock(1000));
      QImage image = bar.render(settings, lift);
      int row = static_cast<int>(placed.baselineY + b.y + b.height / 2);
      // Probing 0.25 pixels inside and one column beyond 0.25 outside keeps the antialiased
      // fractional edge out of both samples.
      int inside = static_cast<int>(std::ceil(c.inkLeft + 0.25));
      int outside = static_cast<int>(std::floor(c.inkLeft - 0.25)) - 1;
      EXPECT_GT(qRed(probe(image, inside, row)), 200);
      // With the shadow off, the column left of the ink is pure fill.
      EXPECT_EQ(probe(image, outside, row), qRgba(0, 0, 255, 255));
    }
  }
}

TEST(LowerThirdBarTest, MarqueeScrollsFromTheRightEdgeAtTheClockReading) {
  const QString text = "Breaking news";
  // One marquee cycle is the text followed by the separator; its typographic width cw is the
  // spacing between copies, and cx is its ink offset.
  text::TextLine cycle = barLine(text + LowerThirdBar::separator());
  double cw = cycle.typographicWidth(), cx = cycle.opticalBounds().x;
  ASSERT_GT(cw, 100);

  LowerThirdBarSettings settings = plainSettings(text);
  settings.forceScroll = true;
  settings.scrollSpeed = 90;
  // The times are zero, exactly three whole cycles, and a very large time that tests the precision
  // of the fmod.
  for (double tb : {0.0, 3 * cw / 90, 812345678.25}) {
    SCOPED_TRACE(tb);
    LowerThirdBarLayout placed = LowerThirdBar::layout(settings, 0, tb);
    ASSERT_TRUE(placed.scrolling);
    EXPECT_EQ(placed.line.text(), text + LowerThirdBar::separator());
    ASSERT_FALSE(placed.copiesX.empty());
    // The first copy's ink sits at the right edge moved left by speed * time modulo cw; at tb = 0
    // the origin is therefore 1280 - cx.
    EXPECT_NEAR(placed.copiesX.front(), 1280 - std::fmod(90 * tb, cw) - cx, 1e-6);
    for (std::size_t i = 1; i < placed.copiesX.size(); ++i) {
      EXPECT_NEAR(placed.copiesX[i - 1] - placed.copiesX[i], cw, 1e-9);
    }
    // Copies are added leftward until one more would reach -2 * cw.
    EXPECT_GT(placed.copiesX.back(), -2 * cw);
    EXPECT_LE(placed.copiesX.back() - cw, -2 * cw);
  }
  // Whole cycles of time bring the first copy back to the right edge (up to rounding of speed x time, which may
  // land just short of a cycle).
  double shift = LowerThirdBar::layout(settings, 0, 5 * cw / 90).copiesX.front() - (1280 - cx);
  EXPECT_TRUE(std::abs(shift) < 1e-6 || std::abs(shift + cw) < 1e-6) << shift;

  // The drawn pattern repeats every cw / speed seconds and moves in between.
  double t0 = 1000;
  QImage first = LowerThirdBar(fixedClock(t0)).render(settings, 0);
  QImage period = LowerThirdBar(fixedClock(t0 + cw / 90)).render(settings, 0);
  QImage later = LowerThirdBar(fixedClock(t0 + 0.5)).render(settings, 0);
  // One period later the bitmap is identical, and half a second later it is not.
  EXPECT_EQ(first, period);
  EXPECT_NE(first, later);
}

// A bar that would draw what it drew last gives that bitmap back (the compositor then decodes nothing); any change
// of what it shows gives the picture a bar made afresh draws.
TEST(LowerThirdBarTest, UnchangedBarIsTheSameBitmapAndAChangeIsDrawnAfresh) {
  double tb = 1000;
  // The clock reads the mutable tb, so one bar can be stepped through time.
  LowerThirdBar bar([&tb] { return tb; });
  LowerThirdBarSettings settings = plainSettings("Breaking news");
  const QImage first = bar.render(settings, 0);
  // An equal cacheKey shows that the very same QImage came back, not a redrawn copy.
  EXPECT_EQ(bar.render(settings, 0).cacheKey(), first.cacheKey());

  const struct {
    const char* change;
    std::function<void(LowerThirdBarSettings&, double& lift)> apply;
  } cases[] = {
      {"text", [](LowerThirdBarSettings& s, double&) { s.text = "Breaking news!"; }},
      {"text colour", [](LowerThirdBarSettings& s, double&) { s.textColor = QColor(0, 255, 0); }},
      {"shadow", [](LowerThirdBarSettings& s, double&) { s.textShadow = true; }},
      {"bar colour", [](LowerThirdBarSettings& s, double&) { s.barColor = QColor(9, 9, 9); }},
      {"lift", [](LowerThirdBarSettings&, double& lift) { lift = 36; }},
      {"alignment", [](LowerThirdBarSettings& s, double&) { s.alignment = LowerThirdTextAlignment::leading; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    LowerThirdBarSettings changed = settings;
    double lift = 0;
    // Rendering the original settings first gives every case the same previous frame to change
    // from.
    bar.render(settings, 0);
    c.apply(changed, lift);
    const QImage image = bar.render(changed, lift);
    EXPECT_NE(image.cacheKey(), first.cacheKey());
    // The result must match a fresh bar's drawing, so nothing from the earlier frame leaks into
    // it.
    EXPECT_EQ(image, LowerThirdBar(fixedClock(tb)).render(changed, lift));
    EXPECT_NE(image, first);
  }

  // A marquee stays the same bitmap until the clock moves it.
  settings.forceScroll = true;
  tb = 1000;
  const QImage scrolling = bar.render(settings, 0);
  EXPECT_EQ(bar.render(settings, 0).cacheKey(), scrolling.cacheKey());
  tb = 1000.5;
  const QImage moved = bar.render(settings, 0);
  // Moving the clock half a second shifts the marquee, so a new bitmap is drawn.
  EXPECT_NE(moved, scrolling);
  EXPECT_EQ(moved, LowerThirdBar(fixedClock(tb)).render(settings, 0));
}

TEST(LowerThirdBarTest, ScrollsWhenForcedOrTooWideElseStaysStatic) {
  QString wide;
  // Grows the text until its ink exceeds 1232 = 1280 minus two 24-pixel margins, so it scrolls
  // without being forced.
  while (barLine(wide).opticalBounds().width <= 1232) {
    wide += "Wide headline ";
  }
  const struct {
    QString text;
    bool force;
    bool scrolls;
  } cases[] = {{"Short", false, false}, {"Short", true, true}, {wide.trimmed(), false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    LowerThirdBarSettings settings = plainSettings(c.text);
    settings.forceScroll = c.force;
    LowerThirdBarLayout placed = LowerThirdBar::layout(settings, 0, 10);
    EXPECT_EQ(placed.scrolling, c.scrolls);
    // A scrolling line has several copies and a static one has at most one.
    EXPECT_EQ(placed.copiesX.size() > 1, c.scrolls);
  }
}

TEST(LowerThirdBarTest, CycleWithoutWidthNeverScrolls) {
  // No usable bar font: every width is 0.
  text::FontTable noFonts({}, text::FontEntry{{"/nonexistent/font.otf"}, {}});
  LowerThirdBarSettings settings = plainSettings("Anything");
  settings.forceScroll = true;
  LowerThirdBarLayout placed = LowerThirdBar::layout(settings, 0, 12345, noFonts);
  // With a cycle width of 0 the marquee cannot advance, so even a forced scroll stays static.
  EXPECT_FALSE(placed.scrolling);
  EXPECT_LE(placed.copiesX.size(), 1u);
  QImage image = LowerThirdBar(fixedClock(12345), noFonts).render(settings, 0);
  // Rendering still gives the ordinary 83-row bitmap.
  EXPECT_EQ(image.size(), QSize(1280, 83));
}

TEST(LowerThirdBarTest, ShadowFallsBelowRightOfTheTextOnlyWhenSwitchedOn) {
  LowerThirdBarSettings settings = plainSettings("H");
  settings.alignment = LowerThirdTextAlignment::leading;
  LowerThirdBarLayout placed = LowerThirdBar::layout(settings, 0, 0);
  text::LineBounds ink = barLine("H").opticalBounds();
  // inkBottom is the ink's lowest row in upward coordinates.
  int inkBottom = static_cast<int>(std::floor(placed.baselineY + ink.y));
  // Just under the stem, two rows below the ink.
  int x = 26, y = inkBottom - 2;

  QImage plain = LowerThirdBar(fixedClock(0)).render(settings, 0);
  // Without the shadow, the spot below the stem is pure fill.
  EXPECT_EQ(probe(plain, x, y), qRgba(0, 0, 255, 255));
  settings.textShadow = true;
  QImage shadowed = LowerThirdBar(fixedClock(0)).render(settings, 0);
  // The shadow darkens the blue channel there.
  EXPECT_LT(qBlue(probe(shadowed, x, y)), 200);
  // Above the ink and left of it the bar is untouched.
  EXPECT_EQ(probe(shadowed, 20, static_cast<int>(placed.baselineY + ink.maxY()) + 3), qRgba(0, 0, 255, 255));
}

TEST(LowerThirdBarTest, ControlCharactersAndBlankTextDrawAsSpacesOrNothing) {
  LowerThirdBar bar(fixedClock(0));
  // A newline and a tab draw like spaces, and whitespace-only text draws like empty text.
  EXPECT_EQ(bar.render(plainSettings("News\nof\tthe day"), 0), bar.render(plainSettings("News of the day"), 0));
  EXPECT_EQ(bar.render(plainSettings(" \n\t "), 0), bar.render(plainSettings(""), 0));
  // Whitespace-only text places no copy at all.
  EXPECT_TRUE(LowerThirdBar::layout(plainSettings(" \n "), 0, 0).copiesX.empty());
}

TEST(LowerThirdBarTest, TextWidthIsTheUntrimmedTypographicWidth) {
  // The width matches the TextLine's typographic width and keeps surrounding spaces. It scales
  // linearly with size, so doubling 0.46 to 0.92 doubles it, and empty text measures 0.
  EXPECT_DOUBLE_EQ(lowerThirdTextWidth("Hello", LowerThirdBar::kFontSize), barLine("Hello").typographicWidth());
  EXPECT_GT(lowerThirdTextWidth(" Hello ", 20), lowerThirdTextWidth("Hello", 20));
  EXPECT_NEAR(lowerThirdTextWidth("Hello", 46.5 * 0.46) * 2, lowerThirdTextWidth("Hello", 46.5 * 0.92), 1e-9);
  EXPECT_EQ(lowerThirdTextWidth("", 20), 0);
}

// A text is laid out and drawn once; a scrolling frame then lays that drawing onto the fill and draws no glyph at
// all, so frames cost the same for a 60-character and a 2,000-character ticker.
TEST(LowerThirdBarTest, ScrollingFrameCostIsFlatInTheTextLength) {
  for (int length : {60, 2000}) {
    SCOPED_TRACE(length);
    QString text;
    while (text.size() < length) {
      text += QStringLiteral("Headline number %1 ").arg(text.size());
    }
    LowerThirdBarSettings settings = plainSettings(text.left(length));
    settings.forceScroll = true;
    settings.textShadow = true;
    double tb = 1000;
    LowerThirdBar bar([&tb] { return tb; });
    // This first render lays out and draws the text once.
    QImage previous = bar.render(settings, 0);  // makes the text
    text::GlyphCache& cache = text::GlyphCache::forThisThread();
    // If the thread's glyph image count is unchanged after the frames, no glyph was rasterised
    // while scrolling.
    const std::size_t before = cache.glyphImagesUsed();
    for (int frame = 1; frame <= 40; ++frame) {
      tb = 1000 + frame / 3.0;  // 30 pixels a frame: tiles come into view
      const QImage image = bar.render(settings, 0);
      ASSERT_FALSE(image.isNull());
      EXPECT_NE(image, previous);
      previous = image;
    }
    EXPECT_EQ(cache.glyphImagesUsed(), before);
    // Forty frames still ask for the text only once, whatever its length.
    EXPECT_EQ(bar.textsAsked(), 1u);
  }
}

// The row of copies is laid onto the fill in tiles; a frame shows 1280 columns of it wherever they fall. Frames a
// whole number of pixels of travel apart show the same row moved by that many pixels, across tile seams, and the
// first copy's ink stands where the placement puts it.
TEST(LowerThirdBarTest, ScrollingFramesShowOneRowOfCopiesMovedByWholePixels) {
  LowerThirdBarSettings settings = plainSettings("Breaking news from the studio");
  settings.forceScroll = true;
  settings.textShadow = true;
  settings.scrollSpeed = 1024;  // 32 pixels every 1/32 s, exactly
  double tb = 1000;
  LowerThirdBar bar([&tb] { return tb; });
  QImage previous = bar.render(settings, 0);
  double previousX = LowerThirdBar::layout(settings, 0, tb).copiesX.front();
  int compared = 0;
  for (int frame = 1; frame <= 120; ++frame) {  // 3,840 pixels: several tiles and cycles
    tb = 1000 + frame / 32.0;
    const QImage image = bar.render(settings, 0);
    const LowerThirdBarLayout placed = LowerThirdBar::layout(settings, 0, tb);
    const double x = placed.copiesX.front();
    if (std::abs(previousX - x - 32) < 1e-6) {  // not across the end of a cycle
      ++compared;
      for (int row = 0; row < image.height(); ++row) {
        const auto* now = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        const auto* before = reinterpret_cast<const QRgb*>(previous.constScanLine(row));
        // In every row, the first 1248 columns equal the previous frame's columns from 32 onward,
        // so the content moved exactly 32 pixels left.
        ASSERT_TRUE(std::equal(now, now + 1280 - 32, before + 32)) << "frame " << frame << ", row " << row;
      }
    }
    // The first copy's ink begins at its placement's ink x, to the whole pixel the copies are placed on.
    const double inkLeft = x + placed.line.opticalBounds().x;
    // The check runs only when the expected ink and the 12-column search start fall inside the
    // frame.
    if (inkLeft > 40 && inkLeft < 1200) {
      // Half way up the capitals.
      const int row = static_cast<int>(placed.baselineY + 12);
      int first = -1;
      // Scans right from 12 columns before the expected ink start for the first red-dominant
      // pixel.
      for (int column = static_cast<int>(inkLeft) - 12; column < 1280 && first < 0; ++column) {
        first = qRed(probe(image, column, row)) > 128 ? column : -1;
      }
      // The 2.5-pixel tolerance covers whole-pixel placement plus antialiasing.
      EXPECT_NEAR(first, inkLeft, 2.5) << "frame " << frame;
    }
    previous = image;
    previousX = x;
  }
  // Frames that cross a cycle end are skipped, but more than 100 of the 120 must still compare.
  EXPECT_GT(compared, 100);
}

// With a maker beside the frames, a new text is laid out there; until it is ready the bar keeps the text it showed
// (none, for a bar that showed none), while colours, shadow, alignment and lift follow at once.
TEST(LowerThirdBarTest, ANewTextIsMadeBesideTheFramesAndTheOldOneStaysUntilItIsReady) {
  // Jobs are collected here, so the test decides when text layout runs.
  std::vector<std::function<void()>> jobs;
  auto runJobs = [&] {
    for (auto& job : std::exchange(jobs, {})) {
      job();
    }
  };
  LowerThirdBar bar(fixedClock(1000), text::FontTable::standard(),
                    [&](std::function<void()> job) { jobs.push_back(std::move(job)); });
  // The reference is a bar with no runner, which lays text out at once.
  auto atOnce = [](const LowerThirdBarSettings& settings, double lift = 0) {
    return LowerThirdBar(fixedClock(1000)).render(settings, lift);
  };
  LowerThirdBarSettings settings = plainSettings("First headline");
  // Until the job runs, the bar shows no text at all.
  EXPECT_EQ(bar.render(settings, 0), atOnce(plainSettings("")));
  EXPECT_TRUE(bar.textPending());
  EXPECT_EQ(bar.render(settings, 0), atOnce(plainSettings("")));
  // The second render does not post another job for the same text.
  EXPECT_EQ(jobs.size(), 1u);  // asked once
  runJobs();
  EXPECT_EQ(bar.render(settings, 0), atOnce(settings));
  EXPECT_FALSE(bar.textPending());

  settings.text = "Second headline, a longer one";
  LowerThirdBarSettings old = settings;
  old.text = "First headline";
  // The new text is pending, so the first headline is still drawn.
  EXPECT_EQ(bar.render(settings, 0), atOnce(old));
  const struct {
    const char* change;
    std::function<void(LowerThirdBarSettings&)> apply;
    double lift;
  } cases[] = {
      {"text colour", [](LowerThirdBarSettings& s) { s.textColor = QColor(0, 255, 0); }, 0},
      {"shadow", [](LowerThirdBarSettings& s) { s.textShadow = true; }, 0},
      {"alignment", [](LowerThirdBarSettings& s) { s.alignment = LowerThirdTextAlignment::trailing; }, 0},
      {"bar colour and lift", [](LowerThirdBarSettings& s) { s.barColor = QColor(9, 9, 9); }, 36},
      {"scrolling", [](LowerThirdBarSettings& s) { s.forceScroll = true; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    LowerThirdBarSettings changed = settings, changedOld = old;
    c.apply(changed);
    c.apply(changedOld);
    // Each non-text change shows immediately, together with the old text.
    EXPECT_EQ(bar.render(changed, c.lift), atOnce(changedOld, c.lift));
  }
  runJobs();
  EXPECT_EQ(bar.render(settings, 0), atOnce(settings));

  // Texts that came and went before they were ready are not shown: only the newest one is.
  settings.text = "Third";
  // "Third" and "Fourth" both post jobs; after both run, only the newest is shown.
  bar.render(settings, 0);
  settings.text = "Fourth";
  bar.render(settings, 0);
  runJobs();
  EXPECT_EQ(bar.render(settings, 0), atOnce(settings));
  // Back to the text shown before the new one was ready: at once. An emptied bar shows no text at once, and a text
  // after it is made afresh.
  settings.text = "Fifth";
  bar.render(settings, 0);
  settings.text = "Fourth";
  // Returning to the text already shown needs no job.
  EXPECT_EQ(bar.render(settings, 0), atOnce(settings));
  EXPECT_FALSE(bar.textPending());
  // Blank text clears the bar at once.
  EXPECT_EQ(bar.render(plainSettings(" "), 0), atOnce(plainSettings("")));
  // After clearing, "Fourth" has to be made again, so the bar shows nothing while it is pending.
  EXPECT_EQ(bar.render(settings, 0), atOnce(plainSettings("")));
  EXPECT_TRUE(bar.textPending());
  runJobs();
  EXPECT_EQ(bar.render(settings, 0), atOnce(settings));
}

// The bar's own thread makes texts one at a time; a job that comes while another waits replaces it.
TEST(LowerThirdBarTextThreadTest, MakesOneJobAtATimeAndOnlyTheNewestOfThoseWaiting) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false, started = false;
  std::vector<std::string> ran;
  std::thread::id worker;
  {
    LowerThirdBarTextThread thread;
    // The first job records its thread and blocks until released, keeping the worker busy.
    thread.post([&] {
      std::unique_lock lock(mutex);
      started = true;
      worker = std::this_thread::get_id();
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
      ran.push_back("first");
    });
    {
      std::unique_lock lock(mutex);
      // Waiting for the first job to start makes the next two posts queue behind it.
      changed.wait(lock, [&] { return started; });
    }
    thread.post([&] { ran.push_back("second"); });
    thread.post([&] {
      ran.push_back("third");
      EXPECT_EQ(std::this_thread::get_id(), worker);
    });
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    thread.waitUntilIdle();
    // "second" was replaced by "third" while it waited, so it never ran.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
    // Jobs run on a thread other than the test's own.
    EXPECT_NE(worker, std::this_thread::get_id());
  }

  // A bar on such a thread shows its text once the thread has made it.
  auto thread = std::make_shared<LowerThirdBarTextThread>();
  LowerThirdBar bar(fixedClock(5), text::FontTable::standard(),
                    [thread](std::function<void()> job) { thread->post(std::move(job)); });
  const LowerThirdBarSettings settings = plainSettings("Made on another thread");
  bar.render(settings, 0);
  // Once the thread is idle, the text is ready and the next render draws it.
  thread->waitUntilIdle();
  EXPECT_EQ(bar.render(settings, 0), LowerThirdBar(fixedClock(5)).render(settings, 0));
}

TEST(LowerThirdBarTest, OnlyAnOpaqueFillMakesAnOpaqueBitmap) {
  for (double opacity : {1.0, 0.5, 0.0}) {
    SCOPED_TRACE(opacity);
    LowerThirdBarSettings settings = plainSettings("Opaque?");
    settings.opacity = opacity;
    settings.textShadow = true;
    LowerThirdBar bar(fixedClock(0));
    const QImage image = bar.render(settings, 36);
    bool everyPixel = true;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        everyPixel = everyPixel && qAlpha(image.pixel(x, y)) == 255;
      }
    }
    // lastFrameOpaque reports whether every pixel is opaque, and only opacity 1 makes that true,
    // even with the shadow and the lift.
    EXPECT_EQ(bar.lastFrameOpaque(), everyPixel);
    EXPECT_EQ(everyPixel, opacity == 1.0);
  }
}

// Backed by a newly made SettingsStore, so each case starts from defaults.
SharedSettings memorySettings() {
  return SharedSettings(std::make_shared<settings::SettingsStore>());
}

// The order is title, feed, now playing, weather, then typed text. An empty title falls through,
// but an empty headline still wins, and the title is tested before trimming.
TEST(EffectiveLowerThirdTextTest, FirstSourceThatIsOnWins) {
  namespace key = SharedSettingsKey;
  const struct {
    const char* name;
    bool title, rss, nowPlaying, weather;
    const char* titleText;
    const char* rssText;
    const char* expected;
  } cases[] = {
      {"nothing on: typed text", false, false, false, false, "Clip", "Headline", "typed"},
      {"video title first", true, true, true, true, "Clip", "Headline", "Clip"},
      {"empty title falls through to the feed", true, true, false, false, "", "Headline", "Headline"},
      {"empty headline wins over typed text", false, true, false, false, "Clip", "", ""},
      {"now playing before weather", false, false, true, true, "", "", "Song"},
      {"weather", false, false, false, true, "", "", "Sunny 21"},
      {"title is tested before trimming", true, false, false, false, " ", "", " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedSettings settings = memorySettings();
    auto& suite = *settings.suite();
    suite.setString(key::lowerThirdText, "typed");
    suite.setBool(key::lowerThirdVideoTitleEnabled, c.title);
    suite.setBool(key::rssFeedEnabled, c.rss);
    suite.setBool(key::nowPlayingEnabled, c.nowPlaying);
    suite.setBool(key::weatherEnabled, c.weather);
    settings.setLowerThirdVideoTitleText(c.titleText);
    settings.setRSSFeedDisplayText(c.rssText);
    settings.setNowPlayingDisplayText("Song");
    settings.setWeatherDisplayText("Sunny 21");
    EXPECT_EQ(settings.effectiveLowerThirdText(), c.expected);
  }
  // A SharedSettings with no store yields empty text.
  EXPECT_EQ(SharedSettings(nullptr).effectiveLowerThirdText(), "");
}

TEST(LowerThirdBarSettingsTest, ReadsTheSuiteAndForcesScrollingByFeedModeOrAlwaysScroll) {
  namespace key = SharedSettingsKey;
  SharedSettings settings = memorySettings();
  LowerThirdBarSettings defaults = LowerThirdBarSettings::read(settings);
  EXPECT_EQ(defaults.barColor, QColor(0x18, 0x8A, 0x8A));
  EXPECT_EQ(defaults.textColor, QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(defaults.opacity, 1.0);
  EXPECT_EQ(defaults.alignment, LowerThirdTextAlignment::center);
  EXPECT_EQ(defaults.scrollSpeed, 90);
  EXPECT_TRUE(defaults.textShadow);
  EXPECT_FALSE(defaults.forceScroll);

  auto& suite = *settings.suite();
  // A hex colour with surrounding whitespace parses, and "zz" reads as black.
  suite.setString(key::lowerThirdBarColorHex, " #ff0000\n");
  suite.setString(key::lowerThirdTextColorHex, "zz");
  suite.setString(key::lowerThirdTextAlignment, "trailing");
  suite.setBool(key::lowerThirdTextShadowEnabled, false);
  LowerThirdBarSettings read = LowerThirdBarSettings::read(settings);
  EXPECT_EQ(read.barColor, QColor(255, 0, 0));
  EXPECT_EQ(read.textColor, QColor(0, 0, 0));  // unparsable: black
  EXPECT_EQ(read.alignment, LowerThirdTextAlignment::trailing);
  EXPECT_FALSE(read.textShadow);

  // Either always-scroll or an enabled feed forces scrolling.
  suite.setBool(key::lowerThirdAlwaysScroll, true);
  EXPECT_TRUE(LowerThirdBarSettings::read(settings).forceScroll);
  suite.setBool(key::lowerThirdAlwaysScroll, false);
  suite.setBool(key::rssFeedEnabled, true);
  EXPECT_TRUE(LowerThirdBarSettings::read(settings).forceScroll);
}

TEST(LowerThirdBarSettingsTest, LayerIsDrawnOnlyWhileTheBarIsOnAndLiftedByTheSafeArea) {
  namespace key = SharedSettingsKey;
  SharedSettings settings = memorySettings();
  auto& suite = *settings.suite();
  suite.setString(key::lowerThirdText, "Short line");
  suite.setBool(key::rssFeedEnabled, false);
  LowerThirdBar bar(fixedClock(0));
  // The bar is off by default, so there is no layer, and settings with no store give none either.
  EXPECT_FALSE(bar.layer(settings).has_value());
  EXPECT_FALSE(LowerThirdBar(fixedClock(0)).layer(SharedSettings(nullptr)).has_value());

  suite.setBool(key::lowerThirdEnabled, true);
  EXPECT_EQ(bar.layer(settings)->height(), 83);
  suite.setBool(key::lowerThirdGoogleMeetSafeArea, true);
  // textLift is 36 only when both flags are true.
  EXPECT_EQ(bar.layer(settings)->height(), 119);
  EXPECT_EQ(LowerThirdBar::textLift(true, true), 36);
  EXPECT_EQ(LowerThirdBar::textLift(false, true), 0);
  EXPECT_EQ(LowerThirdBar::textLift(true, false), 0);
}

}  // namespace
}  // namespace vidlark
