/*
 * Checks the preview bar's geometry: stripe, text area, font size, margins, which content is
 * shown, marquee copy positions and static text placement. Most cases use a measure of ten points
 * per character so that widths are exact. It then paints into 1x images and probes pixels for the
 * stripe, the fill, the fade and marquee motion. Last, it checks when the widget runs its
 * animation timer.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "bar/LowerThirdBar.h"
#include "lowerthird/LowerThirdBarPreviewView.h"
#include "lowerthird/LowerThirdBarPreviewWidget.h"
#include "tests/lowerthird/QtPrinters.h"

namespace vidlark::lowerthird {
namespace {

using Content = LowerThirdBarPreviewContent;

// Ten points per character, so widths are exact.
double tenPerCharacter(const QString& text, double) {
  // The font size is ignored, so "Hello" is always 50 points wide.
  return 10.0 * text.size();
}

// Only the text is set; every other field keeps its default.
LowerThirdBarPreviewView withText(const QString& text) {
  LowerThirdBarPreviewView view;
  view.text = text;
  return view;
}

TEST(LowerThirdBarPreviewTest, ProportionsFollowTheBarHeightAndWidth) {
  // Each row follows the same rules. The stripe is 0.035 x height, but never under 1.5. The text
  // area is height minus stripe. The font is 0.46 x area. The margin is 0.01875 x width. For
  // example, 46.5 gives stripe 1.6275, area 44.8725 and font 20.64135, and width 360 gives margin
  // 6.75.
  const struct {
    double width, height, stripe, area, font, margin;
  } cases[] = {
      {360, 46.5, 1.6275, 44.8725, 20.64135, 6.75},
      {1280, 83, 2.905, 80.095, 36.8437, 24},
      {640, 42.857, 1.5, 41.357, 19.02422, 12},  // just under 1.5 / 0.035: the stripe stays at 1.5
      {640, 20, 1.5, 18.5, 8.51, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const LowerThirdBarPreviewGeometry g = withText("x").geometry(QSizeF(c.width, c.height), tenPerCharacter);
    EXPECT_NEAR(g.stripeHeight, c.stripe, 1e-6);
    EXPECT_NEAR(g.textAreaHeight, c.area, 1e-6);
    EXPECT_NEAR(g.fontSize, c.font, 1e-5);
    EXPECT_NEAR(g.sideMargin, c.margin, 1e-9);
    EXPECT_NEAR(g.availableWidth, c.width - 2 * c.margin, 1e-9);
    // The fade is 12% of the text area but never under 3 points: 0.12 x 18.5 = 2.22 rises to 3.
    EXPECT_NEAR(g.fadeHeight, std::max(0.12 * c.area, 3.0), 1e-9);
  }
}

TEST(LowerThirdBarPreviewTest, ContentCasesInTheirOrder) {
  // At 200 x 46.5 the room is 200 - 2 x 3.75 = 192.5 points; "x" repeated 19 times is 190 wide, 20 times 200.
  const QString fits(19, u'x');
  const QString overflows(20, u'x');
  // The rows fix the precedence. Whitespace-only text shows the placeholder, or nothing without
  // one, even when frozen. Otherwise frozen gives paused, over both static and scrolling text.
  // Otherwise always-scroll, or text wider than the room, gives a marquee.
  const struct {
    const char* name;
    QString text;
    std::optional<QString> placeholder;
    bool alwaysScroll;
    bool frozen;
    Content content;
  } cases[] = {
      {"blank with placeholder", " \n\t ", QStringLiteral("Lower-third text appears here"), false, false,
       Content::placeholder},
      {"blank without placeholder", "  ", std::nullopt, false, false, Content::nothing},
      {"blank and frozen shows the placeholder, not the message", " ", QStringLiteral("p"), false, true,
       Content::placeholder},
      {"short text stands still", fits, std::nullopt, false, false, Content::staticText},
      {"too wide scrolls", overflows, std::nullopt, false, false, Content::marquee},
      {"always scroll", QStringLiteral("Hi"), std::nullopt, true, false, Content::marquee},
      {"frozen beats static", QStringLiteral("Hi"), std::nullopt, false, true, Content::paused},
      {"frozen beats scrolling", overflows, std::nullopt, true, true, Content::paused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LowerThirdBarPreviewView view = withText(c.text);
    view.placeholder = c.placeholder;
    view.alwaysScroll = c.alwaysScroll;
    view.previewFrozen = c.frozen;
    EXPECT_EQ(view.geometry(QSizeF(200, 46.5), tenPerCharacter).content, c.content);
  }
}

TEST(LowerThirdBarPreviewTest, TextExactlyAsWideAsTheRoomStandsStillOnePointMoreScrolls) {
  LowerThirdBarPreviewView view = withText(QStringLiteral("Headline"));
  // Room is 360 - 2 x 6.75 = 346.5; only a width strictly above it scrolls.
  const double room = 360 - 2 * 0.01875 * 360;
  const auto exactly = [room](const QString&, double) { return room; };
  const auto wider = [room](const QString&, double) { return room + 1; };
  EXPECT_EQ(view.geometry(QSizeF(360, 46.5), exactly).content, Content::staticText);
  EXPECT_EQ(view.geometry(QSizeF(360, 46.5), wider).content, Content::marquee);
}

TEST(LowerThirdBarPreviewTest, CycleIsTheTrimmedTextAndTheSeparator) {
  LowerThirdBarPreviewView view = withText(QStringLiteral("  News  "));
  view.alwaysScroll = true;
  const LowerThirdBarPreviewGeometry g = view.geometry(QSizeF(360, 46.5), tenPerCharacter);
  // Surrounding spaces are trimmed before measuring and before the cycle is built.
  EXPECT_EQ(g.trimmedText, QStringLiteral("News"));
  EXPECT_EQ(g.cycleText, QString::fromUtf16(u"News   \u2022   "));
  // "News" plus the 7-character separator (three spaces, a bullet, three spaces) is 11 characters,
  // so 110 points.
  EXPECT_DOUBLE_EQ(g.cycleWidth, 110);
}

TEST(LowerThirdBarPreviewTest, UnmeasurableCycleStandsStill) {
  for (double cycle : {0.0, -3.0, std::nan("")}) {
    SCOPED_TRACE(cycle);
    LowerThirdBarPreviewView view = withText(QStringLiteral("News"));
    view.alwaysScroll = true;
    // "News" measures 40 and fits, but the longer cycle text gets the bad width, so only the cycle
    // is unmeasurable.
    const auto measure = [cycle](const QString& text, double) { return text.size() > 4 ? cycle : 40.0; };
    const LowerThirdBarPreviewGeometry g = view.geometry(QSizeF(360, 46.5), measure);
    EXPECT_EQ(g.content, Content::staticText);
    EXPECT_EQ(g.cycleWidth, 0);
    // A zero, negative or NaN cycle yields no copies at all.
    EXPECT_TRUE(LowerThirdBarPreviewView::marqueePositions(360, cycle, 90, 12345.6).empty());
  }
}

TEST(LowerThirdBarPreviewTest, MarqueeCopiesFillTheBarOneCycleApart) {
  // At T = 10 s, 1280 wide, speed 90: d = 900, fmod(900, 250) = 150, so the first copy starts at 1130.
  const std::vector<double> positions = LowerThirdBarPreviewView::marqueePositions(1280, 250, 90, 10);
  ASSERT_FALSE(positions.empty());
  EXPECT_DOUBLE_EQ(positions.front(), 1130);
  for (std::size_t i = 1; i < positions.size(); ++i) {
    EXPECT_DOUBLE_EQ(positions[i - 1] - positions[i], 250);
  }
  EXPECT_GT(positions.back(), -500);
  EXPECT_LE(positions.back(), -250);
  // The copies stand at 1130, 880, 630, 380, 130, -120 and -370: seven in all.
  EXPECT_EQ(positions.size(), 7u);
}

TEST(LowerThirdBarPreviewTest, SameSpeedCrossesHalfAsWideABarAtHalfThePointsPerSecond) {
  // With a 5000-point cycle, one second of motion never reaches the wrap in fmod.
  const double cycle = 5000;  // wide enough that no wrap happens in a second
  const double t0 = 100;
  const auto travelled = [&](double width) {
    return LowerThirdBarPreviewView::marqueePositions(width, cycle, 120, t0).front() -
           LowerThirdBarPreviewView::marqueePositions(width, cycle, 120, t0 + 1).front();
  };
  // Speed is scaled by width / 1280. Speed 120 covers 120 points per second at 1280 wide and 60 at
  // 640, so the bar takes the same time to cross at either width.
  EXPECT_NEAR(travelled(1280), 120, 1e-6);
  EXPECT_NEAR(travelled(640), 60, 1e-6);
}

TEST(LowerThirdBarPreviewTest, StaticTextPositionByAlignment) {
  LowerThirdBarPreviewView view = withText(QStringLiteral("Hello"));
  const LowerThirdBarPreviewGeometry g = view.geometry(QSizeF(640, 40), tenPerCharacter);
  // Width 640 leaves margin 12 and room 616; "Hello" is 50 wide. Leading places it at 12, center
  // at 12 + 283 = 295, and trailing at 12 + 616 - 50 = 578.
  EXPECT_DOUBLE_EQ(LowerThirdBarPreviewView::staticTextX(g, LowerThirdTextAlignment::leading), 12);
  EXPECT_DOUBLE_EQ(LowerThirdBarPreviewView::staticTextX(g, LowerThirdTextAlignment::center), 295);
  EXPECT_DOUBLE_EQ(LowerThirdBarPreviewView::staticTextX(g, LowerThirdTextAlignment::trailing), 578);
}

TEST(LowerThirdBarPreviewTest, MeasuresWithTheRenderersFunction) {
  LowerThirdBarPreviewView view = withText(QStringLiteral("Good evening"));
  // With no measure passed, the geometry uses lowerThirdTextWidth at its own computed font size.
  const LowerThirdBarPreviewGeometry g = view.geometry(QSizeF(360, 46.5));
  EXPECT_GT(g.textWidth, 0);
  EXPECT_DOUBLE_EQ(g.textWidth, lowerThirdTextWidth(QStringLiteral("Good evening"), g.fontSize));
}

// Paints into a 1x image so probes land on points.
QImage paint(const LowerThirdBarPreviewView& view, QSize size, double time, LowerThirdBarPreviewPainter& painter) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A black background makes the stripe and the half-opaque bar colour read as exact channel
  // values.
  image.fill(Qt::black);
  QPainter p(&image);
  painter.paint(p, QRectF(QPointF(0, 0), QSizeF(size)), view, time);
  return image;
}

// Columns in which some pixel of the text area holds the text colour (red on blue).
std::vector<int> inkColumns(const QImage& image) {
  std::vector<int> columns;
  for (int x = 0; x < image.width(); ++x) {
    // Starting at row 3 skips the stripe, which is about 1.6 points tall at 46.
    for (int y = 3; y < image.height(); ++y) {
      const QRgb pixel = image.pixel(x, y);
      // Red text over the blue bar; the break records each column once.
      if (qRed(pixel) > 200 && qBlue(pixel) < 60) {
        columns.push_back(x);
        break;
      }
    }
  }
  return columns;
}

TEST(LowerThirdBarPreviewTest, PaintsStripeFillAndFade) {
  LowerThirdBarPreviewPainter painter;
  LowerThirdBarPreviewView view = withText(QString());
  view.barColorHex = QStringLiteral("#0000ff");
  view.barOpacity = 0.5;
  view.showBottomEdgeGradient = true;
  const QImage image = paint(view, QSize(360, 46), 0, painter);
  // Row 0 is the stripe: opaque white whatever the bar colour.
  EXPECT_EQ(image.pixel(100, 0), qRgb(255, 255, 255));                  // opaque stripe over the black background
  // At opacity 0.5, blue 255 over black comes out near 128.
  EXPECT_NEAR(qBlue(image.pixel(100, 20)), 128, 2);                     // half the bar colour over black
  EXPECT_LT(qBlue(image.pixel(100, 45)), qBlue(image.pixel(100, 20)));  // the fade darkens the bottom
}

TEST(LowerThirdBarPreviewTest, MarqueeMovesWithTheTimeAndStaticTextDoesNot) {
  LowerThirdBarPreviewPainter painter;
  LowerThirdBarPreviewView view = withText(QStringLiteral("Breaking"));
  // Given without a '#', unlike the "#0000ff" above; both spellings are taken as colours.
  view.barColorHex = QStringLiteral("0000FF");
  view.textColorHex = QStringLiteral("FF0000");
  view.textShadowEnabled = false;
  // 128 x 360 / 1280 = 36 points per second.
  view.scrollSpeed = 128;  // 36 points per second at 360 wide

  const std::vector<int> still0 = inkColumns(paint(view, QSize(360, 46), 0, painter));
  const std::vector<int> still1 = inkColumns(paint(view, QSize(360, 46), 1, painter));
  ASSERT_FALSE(still0.empty());
  // "Breaking" fits at 360 wide, so it stands still and the time does not matter.
  EXPECT_EQ(still0, still1);

  view.alwaysScroll = true;
  const std::vector<int> moving0 = inkColumns(paint(view, QSize(360, 46), 0.0, painter));
  const std::vector<int> moving1 = inkColumns(paint(view, QSize(360, 46), 0.25, painter));
  ASSERT_FALSE(moving0.empty());
  ASSERT_FALSE(moving1.empty());
  // A quarter second later every copy stands 9 points further left: that shift lines the ink up best.
  int bestShift = -1;
  std::size_t bestOverlap = 0;
  for (int shift = 0; shift <= 30; ++shift) {
    std::size_t overlap = 0;
    for (int column : moving0) {
      overlap += std::count(moving1.begin(), moving1.end(), column - shift);
    }
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      bestShift = shift;
    }
  }
  // 36 points per second x 0.25 s = 9 points; one point of slack allows for antialiasing at the
  // edges.
  EXPECT_NEAR(bestShift, 9, 1);
  // One line laid out per text drawn, however many copies the marquee shows.
  EXPECT_EQ(painter.lineCount(), 2u);
}

TEST(LowerThirdBarPreviewTest, WidgetAnimatesOnlyWhileScrollingAndShown) {
  // A clock that always returns 0, so no painting depends on real time.
  LowerThirdBarPreviewWidget widget(nullptr, [] { return 0.0; });
  widget.resize(360, 46);
  LowerThirdBarPreviewView view = withText(QStringLiteral("Hi"));
  view.alwaysScroll = true;
  widget.setView(view);
  // Animation needs the widget shown, content that scrolls, and no freeze; each step below removes
  // or restores one of these.
  EXPECT_FALSE(widget.isAnimating());  // not shown yet
  widget.show();
  EXPECT_TRUE(widget.isAnimating());
  view.previewFrozen = true;
  widget.setView(view);
  EXPECT_FALSE(widget.isAnimating());
  view.previewFrozen = false;
  view.alwaysScroll = false;
  widget.setView(view);
  EXPECT_FALSE(widget.isAnimating());
  view.alwaysScroll = true;
  widget.setView(view);
  EXPECT_TRUE(widget.isAnimating());
  widget.hide();
  EXPECT_FALSE(widget.isAnimating());
}

}  // namespace
}  // namespace vidlark::lowerthird
