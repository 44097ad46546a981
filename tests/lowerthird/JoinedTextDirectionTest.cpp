#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

#include "bar/LowerThirdBar.h"
#include "lowerthird/IsolatedText.h"
#include "lowerthird/MprisTrackReader.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/WeatherService.h"
#include "platform/text/Font.h"
#include "platform/text/TextLine.h"

namespace vidlark::lowerthird {
namespace {

QString u(const char16_t* text) {
  return QString::fromUtf16(text);
}

TEST(JoinedTextDirectionTest, APieceIsIsolatedWithItsOwnIsolatesBalanced) {
  const struct {
    const char* name;
    QString piece;
    QString isolated;
  } cases[] = {
      {"plain", "Headline", u(u"\u2068Headline\u2069")},
      {"empty", "", u(u"\u2068\u2069")},
      {"an override stays inside", u(u"abc\u202Edef"), u(u"\u2068abc\u202Edef\u2069")},
      {"a closing without opening is dropped", u(u"ab\u2069cd"), u(u"\u2068abcd\u2069")},
      {"an open isolate is closed", u(u"ab\u2067cd"), u(u"\u2068ab\u2067cd\u2069\u2069")},
      {"a closed one stays", u(u"\u2066ab\u2069cd"), u(u"\u2068\u2066ab\u2069cd\u2069")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isolatedText(c.piece), c.isolated);
  }
}

// Where the bar draws each character: the x of the glyph its face maps it to (letters of unshaped scripts, each used
// once in the line).
class DrawnLine {
 public:
  explicit DrawnLine(const QString& text)
      : line_(text::Font::named(LowerThirdBar::kFontName, LowerThirdBar::kFontSize), text) {}

  double x(char16_t c) const {
    for (const auto& run : line_.runs()) {
      const QList<quint32> mapped = run.face->raw.glyphIndexesForString(QString(QChar(c)));
      for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        if (!mapped.isEmpty() && mapped.front() != 0 && run.glyphs[i] == mapped.front()) {
          return run.x[i];
        }
      }
    }
    ADD_FAILURE() << "no glyph for U+" << std::hex << static_cast<int>(c);
    return 0;
  }
  // Whether the characters stand left to right in this order.
  bool inOrder(std::u16string_view characters) const {
    std::vector<double> xs;
    for (char16_t c : characters) {
      xs.push_back(x(c));
    }
    return std::is_sorted(xs.begin(), xs.end(), [](double a, double b) { return a <= b; });
  }
  // No box: the isolates and every letter have a glyph of their own or none.
  bool drawsNoMissingGlyph() const {
    for (const auto& run : line_.runs()) {
      if (std::find(run.glyphs.begin(), run.glyphs.end(), 0u) != run.glyphs.end()) {
        return false;
      }
    }
    return !line_.isEmpty();
  }

 private:
  text::TextLine line_;
};

// The order as the bar draws it: each outside piece keeps its own direction, and the pieces stand in their order
// (the ticker reads left to right as it scrolls in from the right), whatever script they are in.
TEST(JoinedTextDirectionTest, JoinedPiecesKeepTheirDirectionAndTheirOrderAsDrawn) {
  // Two right-to-left headlines in a row: the first stands left of the second, each read from its right.
  const DrawnLine twoHebrew(RSSFeedService::tickerText({u(u"\u05D0\u05D1\u05D2"), u(u"\u05D3\u05D4\u05D6")}));
  EXPECT_TRUE(twoHebrew.inOrder(u"\u05D2\u05D1\u05D0\u05D6\u05D4\u05D3"));
  EXPECT_TRUE(twoHebrew.drawsNoMissingGlyph());

  // An unclosed right-to-left override reverses its own headline only.
  const DrawnLine overridden(RSSFeedService::tickerText({u(u"abc\u202Edef"), "ghi", "jkl"}));
  EXPECT_TRUE(overridden.inOrder(u"abcfedghijkl"));
  EXPECT_TRUE(overridden.drawsNoMissingGlyph());

  // A stray closing isolate in a headline cannot end its isolation early.
  const DrawnLine stray(RSSFeedService::tickerText({u(u"ab\u2069\u202Ecd"), "ef"}));
  EXPECT_TRUE(stray.inOrder(u"abdcef"));

  // A right-to-left title before its artist; a right-to-left place before the weather.
  const DrawnLine track(MprisTrackReader::trackLine(u(u"\u05D0\u05D1\u05D2"), "Band"));
  EXPECT_TRUE(track.inOrder(u"\u05D2\u05D1\u05D0Band"));
  EXPECT_TRUE(track.drawsNoMissingGlyph());
  const std::optional<QString> weather = WeatherService::weatherLine(u(u"\u05D0\u05D1\u05D2, NY"), 0, 70);
  ASSERT_TRUE(weather);
  const DrawnLine place(*weather);
  // The label is one piece: its own right-to-left order inside, all of it before the weather.
  EXPECT_TRUE(place.inOrder(u"\u05D2\u05D1\u05D0C"));
  EXPECT_TRUE(place.inOrder(u"NC"));
  EXPECT_TRUE(place.drawsNoMissingGlyph());
}

}  // namespace
}  // namespace vidlark::lowerthird
