#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <functional>

#include "bar/LowerThirdBar.h"
#include "platform/settings/SettingsStore.h"
#include "platform/text/Font.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/TextLine.h"
#include "settings/SharedSettings.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {
namespace {

QRgb probe(const QImage& image, int x, int yUp) {
  return image.pixel(x, image.height() - 1 - yUp);
}

text::TextLine barLine(const QString& text) {
  return text::TextLine(text::Font::named(LowerThirdBar::kFontName, LowerThirdBar::kFontSize), text);
}

LowerThirdBarSettings plainSettings(const QString& text) {
  LowerThirdBarSettings settings;
  settings.barColor = QColor(0, 0, 255);
  settings.textColor = QColor(255, 0, 0);
  settings.textShadow = false;
  settings.text = text;
  return settings;
}

LowerThirdBar::ReferenceClock fixedClock(double tb) {
  return [tb] { return tb; };
}

TEST(LowerThirdBarTest, BitmapIs83RowsOr119WithTheSafeAreaLift) {
  const struct {
    double lift;
    int rows;
  } cases[] = {{0, 83}, {36, 119}, {35.5, 119}, {-5, 83}, {0.4, 83}, {std::nan(""), 83}};
  LowerThirdBar bar(fixedClock(0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lift);
    QImage image = bar.render(plainSettings("Hello"), c.lift);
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
    int top = image.height() - 1;
    EXPECT_EQ(probe(image, 640, top), qRgba(255, 255, 255, 255));
    EXPECT_EQ(probe(image, 5, top - 1), qRgba(255, 255, 255, 255));  // 2.905 rows: two full, one partial
    EXPECT_EQ(probe(image, 640, top - 4), qRgba(0x18, 0x8A, 0x8A, 255));
    EXPECT_EQ(probe(image, 640, 20), qRgba(0x18, 0x8A, 0x8A, 255));
    // The shading darkens the bottom rows and is gone by row 10.
    QRgb bottom = probe(image, 640, 0);
    EXPECT_NEAR(qGreen(bottom), 0x8A * (1 - 0.28), 6);
    EXPECT_LT(qGreen(probe(image, 640, 0)), qGreen(probe(image, 640, 5)));
    EXPECT_EQ(probe(image, 640, 10), qRgba(0x18, 0x8A, 0x8A, 255));
  }
}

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
    EXPECT_EQ(probe(image, 100, 82), qRgba(255, 255, 255, 255));
    EXPECT_GT(qAlpha(probe(image, 100, 0)), qAlpha(middle) == 255 ? 254 : qAlpha(middle));
  }
}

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
      LowerThirdBarSettings settings = plainSettings("  " + text + "\n");
      settings.alignment = c.alignment;
      LowerThirdBarLayout placed = LowerThirdBar::layout(settings, lift, 1000);
      EXPECT_FALSE(placed.scrolling);
      ASSERT_EQ(placed.copiesX.size(), 1u);
      EXPECT_NEAR(placed.copiesX[0] + b.x, c.inkLeft, 1e-9);
      EXPECT_NEAR(placed.baselineY + b.y + b.height / 2, lift + 80.095 / 2, 1e-9);

      // The drawn ink starts where the layout says: "H"'s stem is text-coloured, the column left of it is not.
      LowerThirdBar bar(fixedClock(1000));
      QImage image = bar.render(settings, lift);
      int row = static_cast<int>(placed.baselineY + b.y + b.height / 2);
      int inside = static_cast<int>(std::ceil(c.inkLeft + 0.25));
      int outside = static_cast<int>(std::floor(c.inkLeft - 0.25)) - 1;
      EXPECT_GT(qRed(probe(image, inside, row)), 200);
      EXPECT_EQ(probe(image, outside, row), qRgba(0, 0, 255, 255));
    }
  }
}

TEST(LowerThirdBarTest, MarqueeScrollsFromTheRightEdgeAtTheClockReading) {
  const QString text = "Breaking news";
  text::TextLine cycle = barLine(text + LowerThirdBar::separator());
  double cw = cycle.typographicWidth(), cx = cycle.opticalBounds().x;
  ASSERT_GT(cw, 100);

  LowerThirdBarSettings settings = plainSettings(text);
  settings.forceScroll = true;
  settings.scrollSpeed = 90;
  for (double tb : {0.0, 3 * cw / 90, 812345678.25}) {
    SCOPED_TRACE(tb);
    LowerThirdBarLayout placed = LowerThirdBar::layout(settings, 0, tb);
    ASSERT_TRUE(placed.scrolling);
    EXPECT_EQ(placed.line.text(), text + LowerThirdBar::separator());
    ASSERT_FALSE(placed.copiesX.empty());
    EXPECT_NEAR(placed.copiesX.front(), 1280 - std::fmod(90 * tb, cw) - cx, 1e-6);
    for (std::size_t i = 1; i < placed.copiesX.size(); ++i) {
      EXPECT_NEAR(placed.copiesX[i - 1] - placed.copiesX[i], cw, 1e-9);
    }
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
  EXPECT_EQ(first, period);
  EXPECT_NE(first, later);
}

// A bar that would draw what it drew last gives that bitmap back (the compositor then decodes nothing); any change
// of what it shows gives the picture a bar made afresh draws.
TEST(LowerThirdBarTest, UnchangedBarIsTheSameBitmapAndAChangeIsDrawnAfresh) {
  double tb = 1000;
  LowerThirdBar bar([&tb] { return tb; });
  LowerThirdBarSettings settings = plainSettings("Breaking news");
  const QImage first = bar.render(settings, 0);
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
    bar.render(settings, 0);
    c.apply(changed, lift);
    const QImage image = bar.render(changed, lift);
    EXPECT_NE(image.cacheKey(), first.cacheKey());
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
  EXPECT_NE(moved, scrolling);
  EXPECT_EQ(moved, LowerThirdBar(fixedClock(tb)).render(settings, 0));
}

TEST(LowerThirdBarTest, ScrollsWhenForcedOrTooWideElseStaysStatic) {
  QString wide;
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
    EXPECT_EQ(placed.copiesX.size() > 1, c.scrolls);
  }
}

TEST(LowerThirdBarTest, CycleWithoutWidthNeverScrolls) {
  // No usable bar font: every width is 0.
  text::FontTable noFonts({}, text::FontEntry{{"/nonexistent/font.otf"}, {}});
  LowerThirdBarSettings settings = plainSettings("Anything");
  settings.forceScroll = true;
  LowerThirdBarLayout placed = LowerThirdBar::layout(settings, 0, 12345, noFonts);
  EXPECT_FALSE(placed.scrolling);
  EXPECT_LE(placed.copiesX.size(), 1u);
  QImage image = LowerThirdBar(fixedClock(12345), noFonts).render(settings, 0);
  EXPECT_EQ(image.size(), QSize(1280, 83));
}

TEST(LowerThirdBarTest, ShadowFallsBelowRightOfTheTextOnlyWhenSwitchedOn) {
  LowerThirdBarSettings settings = plainSettings("H");
  settings.alignment = LowerThirdTextAlignment::leading;
  LowerThirdBarLayout placed = LowerThirdBar::layout(settings, 0, 0);
  text::LineBounds ink = barLine("H").opticalBounds();
  int inkBottom = static_cast<int>(std::floor(placed.baselineY + ink.y));
  // Just under the stem, two rows below the ink.
  int x = 26, y = inkBottom - 2;

  QImage plain = LowerThirdBar(fixedClock(0)).render(settings, 0);
  EXPECT_EQ(probe(plain, x, y), qRgba(0, 0, 255, 255));
  settings.textShadow = true;
  QImage shadowed = LowerThirdBar(fixedClock(0)).render(settings, 0);
  EXPECT_LT(qBlue(probe(shadowed, x, y)), 200);
  // Above the ink and left of it the bar is untouched.
  EXPECT_EQ(probe(shadowed, 20, static_cast<int>(placed.baselineY + ink.maxY()) + 3), qRgba(0, 0, 255, 255));
}

TEST(LowerThirdBarTest, ControlCharactersAndBlankTextDrawAsSpacesOrNothing) {
  LowerThirdBar bar(fixedClock(0));
  EXPECT_EQ(bar.render(plainSettings("News\nof\tthe day"), 0), bar.render(plainSettings("News of the day"), 0));
  EXPECT_EQ(bar.render(plainSettings(" \n\t "), 0), bar.render(plainSettings(""), 0));
  EXPECT_TRUE(LowerThirdBar::layout(plainSettings(" \n "), 0, 0).copiesX.empty());
}

TEST(LowerThirdBarTest, TextWidthIsTheUntrimmedTypographicWidth) {
  EXPECT_DOUBLE_EQ(lowerThirdTextWidth("Hello", LowerThirdBar::kFontSize), barLine("Hello").typographicWidth());
  EXPECT_GT(lowerThirdTextWidth(" Hello ", 20), lowerThirdTextWidth("Hello", 20));
  EXPECT_NEAR(lowerThirdTextWidth("Hello", 46.5 * 0.46) * 2, lowerThirdTextWidth("Hello", 46.5 * 0.92), 1e-9);
  EXPECT_EQ(lowerThirdTextWidth("", 20), 0);
}

// What a scrolling frame draws is what shows in the bar: the glyph images used per frame stay about the same for a
// 60-character and a 2,000-character ticker (and far below the longer one's glyph count).
TEST(LowerThirdBarTest, ScrollingFrameCostIsFlatInTheTextLength) {
  auto glyphsPerFrame = [](int length) {
    QString text;
    while (text.size() < length) {
      text += QStringLiteral("Headline number %1 ").arg(text.size());
    }
    LowerThirdBarSettings settings = plainSettings(text.left(length));
    settings.forceScroll = true;
    settings.textShadow = true;
    double tb = 1000;
    LowerThirdBar bar([&tb] { return tb; });
    bar.render(settings, 0);  // lays the line out
    text::GlyphCache& cache = text::GlyphCache::forThisThread();
    const std::size_t before = cache.glyphImagesUsed();
    constexpr int kFrames = 10;
    for (int frame = 1; frame <= kFrames; ++frame) {
      tb = 1000 + frame / 30.0;
      EXPECT_FALSE(bar.render(settings, 0).isNull());
    }
    return static_cast<double>(cache.glyphImagesUsed() - before) / kFrames;
  };
  const double shortTicker = glyphsPerFrame(60);
  const double longTicker = glyphsPerFrame(2000);
  EXPECT_GT(shortTicker, 20);
  EXPECT_LT(longTicker, 1.5 * shortTicker);
  EXPECT_LT(longTicker, 200);  // the bar is 1280 wide: about 60 glyphs of 38 pixels show
}

SharedSettings memorySettings() {
  return SharedSettings(std::make_shared<settings::SettingsStore>());
}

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
  suite.setString(key::lowerThirdBarColorHex, " #ff0000\n");
  suite.setString(key::lowerThirdTextColorHex, "zz");
  suite.setString(key::lowerThirdTextAlignment, "trailing");
  suite.setBool(key::lowerThirdTextShadowEnabled, false);
  LowerThirdBarSettings read = LowerThirdBarSettings::read(settings);
  EXPECT_EQ(read.barColor, QColor(255, 0, 0));
  EXPECT_EQ(read.textColor, QColor(0, 0, 0));  // unparsable: black
  EXPECT_EQ(read.alignment, LowerThirdTextAlignment::trailing);
  EXPECT_FALSE(read.textShadow);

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
  EXPECT_FALSE(bar.layer(settings).has_value());
  EXPECT_FALSE(LowerThirdBar(fixedClock(0)).layer(SharedSettings(nullptr)).has_value());

  suite.setBool(key::lowerThirdEnabled, true);
  EXPECT_EQ(bar.layer(settings)->height(), 83);
  suite.setBool(key::lowerThirdGoogleMeetSafeArea, true);
  EXPECT_EQ(bar.layer(settings)->height(), 119);
  EXPECT_EQ(LowerThirdBar::textLift(true, true), 36);
  EXPECT_EQ(LowerThirdBar::textLift(false, true), 0);
  EXPECT_EQ(LowerThirdBar::textLift(true, false), 0);
}

}  // namespace
}  // namespace vidlark
