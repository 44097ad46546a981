/*
 * Checks WindowPlacement's geometry: centring a wanted client size on a screen's available area,
 * refitting a stored client rectangle, and round-tripping a rectangle through its stored text.
 * Rectangles are client areas without the window frame. Where the framed window fits, each result
 * must keep it inside the available area.
 */
#include <gtest/gtest.h>

#include "mainwindow/WindowPlacement.h"

namespace vidlark::mainwindow {
namespace {

// The frame is 4 on the left, 30 on top for the title bar, 4 on the right and 6 below.
constexpr QMargins kFrame(4, 30, 4, 6);
const QSize kMinimum(820, 560);

// Rectangles are compared through their stored text so a failure prints the four numbers.
std::string text(const QRect& rect) {
  return WindowPlacement::storedText(rect).toStdString();
}

// The whole window, frame included, lies on the available area.
bool frameInside(const QRect& client, const QRect& available) {
  // contains with proper set to false counts the edges as inside, so a frame flush with the
  // screen's edge passes.
  return available.contains(client.marginsAdded(kFrame), false);
}

// In the 1920 x 1050 case, the framed window is 1128 x 896. It is centred at (396, 77), so the
// client area starts 4 and 30 further in, at (400, 107). On 1366 x 740 the height is cut to 740 -
// 30 - 6 = 704, with the top at 30.
TEST(WindowPlacementTest, TheFirstOpeningIsCutToTheScreensAvailableAreaAndCentredThere) {
  const struct {
    const char* screen;
    QRect available;
    QSize wanted;
    QRect expected;
  } cases[] = {
      // Laptop screens with a panel along the bottom: the height is cut, the width fits.
      {"1366 x 768", QRect(0, 0, 1366, 740), QSize(1120, 860), QRect(123, 30, 1120, 704)},
      {"1280 x 800", QRect(0, 0, 1280, 800), QSize(1120, 860), QRect(80, 30, 1120, 764)},
      // A large screen takes the whole wanted size, centred.
      {"1920 x 1080", QRect(0, 0, 1920, 1050), QSize(1120, 860), QRect(400, 107, 1120, 860)},
      // A second screen to the right, with a panel at its top.
      {"second screen", QRect(1920, 32, 1280, 768), QSize(1120, 860), QRect(2000, 62, 1120, 732)},
  };
  for (const auto& c : cases) {
    const QRect placed = WindowPlacement::centred(c.wanted, kMinimum, c.available, kFrame);
    EXPECT_EQ(text(placed), text(c.expected)) << c.screen;
    EXPECT_TRUE(frameInside(placed, c.available)) << c.screen;
  }
}

// The minimum is kept even though it overflows the screen. The top-left client corner sits one
// frame in, at (4, 30), so the title bar starts on screen. frameInside cannot hold here and is not
// checked.
TEST(WindowPlacementTest, AMinimumLargerThanTheScreenWinsAndKeepsTheTitleBarOnScreen) {
  const QRect available(0, 0, 800, 500);
  const QRect placed = WindowPlacement::centred(QSize(1120, 860), kMinimum, available, kFrame);
  EXPECT_EQ(placed.size(), kMinimum);
  EXPECT_EQ(placed.topLeft(), QPoint(4, 30));
}

// A frame that overflows is pushed back until its right and bottom frame edges meet the screen's:
// 1280 - 4 - 900 = 376 and 800 - 6 - 600 = 194. A stored rect that lies wholly off the screen is
// moved to the same spot.
TEST(WindowPlacementTest, AStoredFrameComesBackWhereItFitsAndIsBroughtInsideWhereItDoesNot) {
  const QRect available(0, 0, 1280, 800);
  const struct {
    const char* what;
    QRect stored;
    QRect expected;
  } cases[] = {
      {"inside", QRect(200, 100, 900, 600), QRect(200, 100, 900, 600)},
      {"the frame's edge on the screen's", QRect(4, 30, 1272, 764), QRect(4, 30, 1272, 764)},
      {"off the right and bottom edges", QRect(700, 500, 900, 600), QRect(376, 194, 900, 600)},
      {"title bar above the top", QRect(100, 10, 900, 600), QRect(100, 30, 900, 600)},
      {"larger than the screen", QRect(0, 0, 1600, 1000), QRect(4, 30, 1272, 764)},
      {"on a screen that is gone", QRect(3000, 1500, 900, 600), QRect(376, 194, 900, 600)},
      {"smaller than the minimum", QRect(100, 100, 400, 300), QRect(100, 100, 820, 560)},
  };
  for (const auto& c : cases) {
    const QRect placed = WindowPlacement::fitted(c.stored, kMinimum, available, kFrame);
    EXPECT_EQ(text(placed), text(c.expected)) << c.what;
    EXPECT_TRUE(frameInside(placed, available)) << c.what;
  }
}

// Negative coordinates, as on a screen to the left, survive the round trip. Empty text, three or
// five fields, non-numbers, a zero or negative size and fractions all give no rectangle.
TEST(WindowPlacementTest, TheStoredTextIsFourWholeNumbersWithAPositiveSize) {
  EXPECT_EQ(WindowPlacement::fromStoredText(WindowPlacement::storedText(QRect(-1200, 40, 900, 640))),
            QRect(-1200, 40, 900, 640));
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,2,3,4", "1,2,0,4", "1,2,3,-4", "1.5,2,3,4"}) {
    EXPECT_FALSE(WindowPlacement::fromStoredText(QString::fromLatin1(bad)).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vidlark::mainwindow
