#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text/Font.h"
#include "platform/text/LayerCanvas.h"
#include "platform/text/TextLine.h"

namespace vidlark::text {
namespace {

// The camera bar's font: "HelveticaNeue-Bold" at 0.46 of the 83-pixel band.
constexpr double kBarFontSize = 0.46 * 83;

Font barFont() {
  return Font::named("HelveticaNeue-Bold", kBarFontSize);
}

using PlacedGlyphs = std::vector<std::tuple<QString, std::uint32_t, double>>;

// (family, glyph, x in pixels) of a line, in x order.
PlacedGlyphs glyphsOf(const TextLine& line) {
  PlacedGlyphs out;
  for (const auto& run : line.runs()) {
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      out.emplace_back(run.face->raw.familyName(), run.glyphs[i], run.x[i]);
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<2>(a), std::get<1>(a)) < std::tie(std::get<2>(b), std::get<1>(b));
  });
  return out;
}

// Qt's own layout of the same text in the same fonts, scaled to the font's pixel size.
PlacedGlyphs qtLayoutOf(const Font& font, const QString& text) {
  const QString shown = TextLine::displayText(text);
  QTextLayout layout(shown, font.textFont());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (auto [start, length] : TextLine::emojiRanges(shown)) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = length;
    range.format.setFont(*font.emojiFont());
    formats.append(range);
  }
  layout.setFormats(formats);
  layout.beginLayout();
  layout.createLine().setLineWidth(1e6);
  layout.endLayout();
  const double scale = font.pixelSize() / font.layoutSize();
  PlacedGlyphs out;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i) {
      out.emplace_back(run.rawFont().familyName(), run.glyphIndexes()[i], run.positions()[i].x() * scale);
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<2>(a), std::get<1>(a)) < std::tie(std::get<2>(b), std::get<1>(b));
  });
  return out;
}

// The x of the glyph a face maps `c` to, looked up by the character's own glyph (unshaped scripts only).
std::optional<double> xOfCharacter(const TextLine& line, char32_t c) {
  for (const auto& run : line.runs()) {
    const QList<quint32> mapped = run.face->raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      if (!mapped.isEmpty() && mapped.front() != 0 && run.glyphs[i] == mapped.front()) {
        return run.x[i];
      }
    }
  }
  return std::nullopt;
}

struct Drawn {
  int inked = 0;
  int coloured = 0;
};

Drawn draw(const TextLine& line) {
  const LineBounds& ink = line.opticalBounds();
  LayerCanvas canvas(static_cast<int>(std::ceil(ink.maxX())) + 20, 80);
  canvas.drawLine(line, {10, 25}, {});
  const QImage image = canvas.finish();
  Drawn drawn;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      drawn.inked += qAlpha(p) > 128;
      drawn.coloured += qAlpha(p) > 128 && (std::abs(qRed(p) - qGreen(p)) > 30 || std::abs(qGreen(p) - qBlue(p)) > 30);
    }
  }
  return drawn;
}

TEST(ScriptLayoutTest, EveryScriptIsShapedAsQtLaysItOutAndLeavesInk) {
  const struct {
    const char* name;
    std::u32string text;
    bool colour;        // drawn as a colour emoji
    bool found = true;  // every character has a glyph in some face (no box drawn)
  } cases[] = {
      {"Hebrew", U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", false},
      {"Arabic", U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", false},
      {"mixed with digits", U"CEO \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2024", false},
      {"Devanagari conjuncts", U"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F", false},
      {"Thai", U"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A", false},
      {"Chinese", U"\u4F60\u597D\u4E16\u754C", false},
      // Hangul syllables, beyond the few a small fallback face has.
      {"Korean", U"\uC548\uB155\uD558\uC138\uC694 \uC138\uACC4 \uB274\uC2A4 \uD55C\uAD6D\uC5B4", false},
      {"emoji", U"\U0001F600", true},
      {"text-default symbol", U"\u263A", false},
      {"text-default symbol with U+FE0F", U"\u263A\uFE0F", true},
      {"partly cloudy", U"\u26C5", true},
      {"check mark, star, lightning", U"\u2705\u2B50\u26A1", true},
      {"combining accent", U"Cafe\u0301", false},
      {"no font has it", U"\u0378", false, false},
  };
  const Font font = barFont();
  ASSERT_TRUE(font.isValid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromUcs4(c.text.data(), static_cast<qsizetype>(c.text.size()));
    const TextLine line(font, text);
    const PlacedGlyphs ours = glyphsOf(line);
    const PlacedGlyphs qts = qtLayoutOf(font, text);
    ASSERT_EQ(ours.size(), qts.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(std::get<0>(ours[i]), std::get<0>(qts[i])) << i;
      EXPECT_EQ(std::get<1>(ours[i]), std::get<1>(qts[i])) << i;
      EXPECT_NEAR(std::get<2>(ours[i]), std::get<2>(qts[i]), 1e-9) << i;
    }
    bool everyGlyphFound = true;
    for (const auto& run : line.runs()) {
      everyGlyphFound = everyGlyphFound && std::find(run.glyphs.begin(), run.glyphs.end(), 0u) == run.glyphs.end();
    }
    EXPECT_EQ(everyGlyphFound, c.found);
    EXPECT_GT(line.opticalBounds().width, 0.2 * kBarFontSize * 0.5);
    EXPECT_GT(line.typographicWidth(), 0);
    const Drawn drawn = draw(line);
    EXPECT_GT(drawn.inked, 20);
    if (c.colour) {
      EXPECT_GT(drawn.coloured, 50);
    } else {
      EXPECT_EQ(drawn.coloured, 0);
    }
  }
}

TEST(ScriptLayoutTest, RightToLeftRunsReadFromTheRightAndArabicLettersJoin) {
  const Font font = barFont();
  // The first letter of a Hebrew word stands right of its last.
  const TextLine hebrew(font, QString::fromUcs4(U"\u05E9\u05DC\u05D5\u05DD"));
  ASSERT_TRUE(xOfCharacter(hebrew, U'\u05E9') && xOfCharacter(hebrew, U'\u05DD'));
  EXPECT_GT(*xOfCharacter(hebrew, U'\u05E9'), *xOfCharacter(hebrew, U'\u05DD'));

  // In a left-to-right line the Hebrew words and the number after them form one right-to-left run:
  // "CEO 2024 <second word> <first word>".
  const TextLine mixed(font, QString::fromUcs4(U"CEO \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2024"));
  const auto c = xOfCharacter(mixed, U'C'), two = xOfCharacter(mixed, U'2'), shin = xOfCharacter(mixed, U'\u05E9'),
             ayin = xOfCharacter(mixed, U'\u05E2');
  ASSERT_TRUE(c && two && shin && ayin);
  EXPECT_LT(*c, *two);
  EXPECT_LT(*two, *ayin);
  EXPECT_LT(*ayin, *shin);

  // Joined Arabic letters take their connected forms: not one of the word's glyphs is the letter's lone form.
  const QString word = QString::fromUcs4(U"\u0628\u0644\u0628");
  const TextLine arabic(font, word);
  ASSERT_EQ(arabic.runs().size(), 1u);
  const QList<quint32> lone = arabic.runs()[0].face->raw.glyphIndexesForString(word);
  for (std::uint32_t glyph : arabic.runs()[0].glyphs) {
    EXPECT_FALSE(lone.contains(glyph)) << glyph;
  }

  // A conjunct is fewer glyphs than its characters.
  const TextLine conjunct(font, QString::fromUcs4(U"\u0915\u094D\u0937"));
  std::size_t glyphs = 0;
  for (const auto& run : conjunct.runs()) {
    glyphs += run.glyphs.size();
  }
  EXPECT_LT(glyphs, 3u);

  // A combining accent is composed with its letter: the same glyph as the precomposed letter.
  EXPECT_EQ(glyphsOf(TextLine(font, QString::fromUcs4(U"e\u0301"))),
            glyphsOf(TextLine(font, QString::fromUcs4(U"\u00E9"))));
}

TEST(ScriptLayoutTest, EmojiRangesFollowThePresentationProperty) {
  const struct {
    std::u32string text;
    std::vector<std::pair<int, int>> ranges;
  } cases[] = {
      {U"a\U0001F600b", {{1, 2}}},
      {U"\u26C5", {{0, 1}}},
      {U"\u263A", {}},                                                  // text by default
      {U"\u263A\uFE0F", {{0, 2}}},                                      // asked for as emoji
      {U"\u26C5\uFE0E", {}},                                            // asked for as text
      {U"1\uFE0F\u20E3", {{0, 3}}},                                     // keycap
      {U"\U0001F44D\U0001F3FD", {{0, 4}}},                              // skin tone
      {U"\U0001F468\u200D\U0001F469\u200D\U0001F467", {{0, 8}}},        // joined family
      {U"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {{0, 4}, {4, 4}}},  // two flags
      {U"Hello 2024", {}},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUcs4(c.text.data(), static_cast<qsizetype>(c.text.size()));
    EXPECT_EQ(TextLine::emojiRanges(text), c.ranges) << text.toStdString();
  }
}

}  // namespace
}  // namespace vidlark::text
