/*
 * Tests text measuring and drawing against a font whose glyphs are plain rectangles, so every
 * width, ink box and pixel position can be worked out by hand from design units times size / 1000.
 * A small font table maps test names to primary and fallback files. boxLine builds a TextLine
 * through that table, and LayerCanvas draws lines, images or shadowed drawings into an image.
 * probe reads that image with y counted up from the bottom row, the canvas's own convention. The
 * tests cover control characters, missing fonts and sizes, fallback faces, colour emoji,
 * glyph-mask caching, shadows, strokes, nearest-neighbour scaling and layer sizing.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "platform/text/Font.h"
#include "platform/text/FontTable.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/LayerCanvas.h"
#include "platform/text/TextLine.h"

namespace vidlark::text {
namespace {

// The test font's glyphs are rectangles (see tests/data/fonts/make-test-font.py), 1000 units per em:
//   H: ink (100, 0)-(600, 700), advance 700;  g: ink (100, -200)-(500, 500), advance 600;  space: advance 250;
//   missing glyph box: ink (50, 0)-(450, 700), advance 500.
const std::string kBoxes = std::string(VIDLARK_TEST_DATA_DIR) + "/fonts/VidlarkTestBoxes.ttf";
// System font paths: the fallback, emoji and standard-table tests need these files installed.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Box-font advances are exact multiples of size / 1000, so only rounding error is allowed.
constexpr double kAdvanceTolerance = 1e-9;

// Built once, on first use, as a function-local static. "Boxes" falls back to DejaVu and then to
// the colour emoji font. "BoxesAlone" has no fallbacks, and its false flag, as the fallback test
// shows, also turns off the system's own. "Missing" names a file that does not exist.
const FontTable& testTable() {
  static const FontTable table(
      {
          {"Boxes", {{kBoxes}, {kDejaVu, kEmoji}}},
          {"BoxesAlone", {{kBoxes}, {}, false}},
          {"DejaVu", {{kDejaVu}, {}}},
          {"Missing", {{"/nonexistent/font.ttf"}, {}}},
      },
      FontEntry{{kBoxes}, {}});
  return table;
}

// Looks the name up in the test table rather than the standard one, so "Boxes" means the rectangle
// font.
TextLine boxLine(QStringView text, double size, const char* name = "Boxes") {
  return TextLine(Font::named(name, size, testTable()), text);
}

// Literal overload; the text is decoded as UTF-8.
TextLine boxLine(const char* text, double size, const char* name = "Boxes") {
  return boxLine(QString::fromUtf8(text), size, name);
}

// Canvas y runs up from the bottom, QImage rows run down, so in a 40-row image yUp 5 reads row 34.
QRgb probe(const QImage& image, int x, int yUp) {
  return image.pixel(x, image.height() - 1 - yUp);
}

void expectBounds(const LineBounds& actual, const LineBounds& expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.width, expected.width, tolerance);
  EXPECT_NEAR(actual.height, expected.height, tolerance);
}

TEST(TextLineTest, MeasuresWidthAndInkBoxOfTheTestFont) {
  struct Case {
    QString text;
    double size;
    double width;
    LineBounds ink;
  };
  // "HgH " at 100 px is 0.1 px per unit. Advances are 70 + 60 + 70 + 25 = 225. Ink runs from the
  // first H's 10 to the last H's 130 + 60 = 190, so width 180, and from g's -20 to H's 70, so
  // height 90. " g" at 20 px is 0.02 px per unit: 5 + 12 = 17 wide, ink 7..15 and -4..10. Blank
  // and empty text give an all-zero ink box.
  const Case cases[] = {
      {"HgH ", 100, 225, {10, -20, 180, 90}},    // trailing space counts in the width, not in the ink
      {"H", 10.5, 7.35, {1.05, 0, 5.25, 7.35}},  // fractional sizes are honoured
      {" g", 20, 17, {7, -4, 8, 14}},           {"   ", 40, 30, {0, 0, 0, 0}}, {"", 40, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(c.size));
    TextLine line = boxLine(c.text, c.size);
    EXPECT_NEAR(line.typographicWidth(), c.width, kAdvanceTolerance);
    expectBounds(line.opticalBounds(), c.ink);
  }
  // At 100 px this means the face's ascent and descent are 800 and 200 units.
  EXPECT_NEAR(boxLine("H", 100).ascent(), 80, 1e-6);
  EXPECT_NEAR(boxLine("H", 100).descent(), 20, 1e-6);
}

TEST(TextLineTest, ControlCharactersLayOutAsSpaces) {
  TextLine spaced = boxLine("H H", 50);
  // Newline, tab, carriage return, U+0085 and U+2028 each become a plain space in text(), width
  // and ink.
  for (QString text : {QString("H\nH"), QString("H\tH"), QString("H\rH"), QString::fromUtf16(u"H\u0085H"),
                       QString::fromUtf16(u"H\u2028H")}) {
    TextLine line = boxLine(text, 50);
    EXPECT_EQ(line.text(), "H H");
    EXPECT_DOUBLE_EQ(line.typographicWidth(), spaced.typographicWidth());
    expectBounds(line.opticalBounds(), spaced.opticalBounds());
  }

  LayerCanvas a(120, 60), b(120, 60);
  a.drawLine(boxLine("H\nH", 30), {5, 10}, {});
  // spaced is at 50 px, so a 30 px "H H" is built here; the two lines must share a size for the
  // images to match.
  b.drawLine(spaced.font().pixelSize() == 30 ? spaced : boxLine("H H", 30), {5, 10}, {});
  EXPECT_EQ(a.finish(), b.finish());
}

TEST(TextLineTest, MissingFontOrSizeMeasuresAndDrawsNothing) {
  // A font file that cannot be loaded, a zero size and a negative size each give an empty line of
  // zero width.
  for (const auto& line : {boxLine("H", 20, "Missing"), boxLine("H", 0), boxLine("H", -3)}) {
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(line.typographicWidth(), 0);
  }
  LayerCanvas canvas(20, 20);
  canvas.drawLine(boxLine("H", 20, "Missing"), {2, 2}, {});
  QImage image = canvas.finish();
  // Drawing must leave the canvas identical to a fully transparent premultiplied image of the same
  // size.
  QImage blank(20, 20, QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::transparent);
  EXPECT_EQ(image, blank);
}

TEST(TextLineTest, CharactersTheFaceLacksComeFromTheFallbacks) {
  // The box font has no U+25B6, so the second run comes from the first fallback file.
  TextLine line = boxLine(u"H\u25B6", 100);
  ASSERT_EQ(line.runs().size(), 2u);
  EXPECT_EQ(line.runs()[0].face->file, kBoxes);
  EXPECT_EQ(line.runs()[1].face->file, kDejaVu);
  double triangle = TextLine(Font::named("DejaVu", 100, testTable()), u"\u25B6").typographicWidth();
  EXPECT_GT(triangle, 0);
  // The fallback's advances are laid out at the primary face's design size, to 1/64 of a unit there.
  EXPECT_NEAR(line.typographicWidth(), 70 + triangle, 0.01);
  // The triangle's ink reaches past 75, beyond the H's 70 px advance.
  EXPECT_GT(line.opticalBounds().maxX(), 75);

  // Without a fallback (not even the system's) the face's missing-glyph box stands in.
  TextLine alone = boxLine(u"\u25B6", 100, "BoxesAlone");
  // The missing-glyph box: 500 units is 50 px, and its ink at 50..450 by 0..700 gives x 5, width
  // 40 and height 70.
  EXPECT_NEAR(alone.typographicWidth(), 50, kAdvanceTolerance);
  expectBounds(alone.opticalBounds(), {5, 0, 40, 70});
}

TEST(TextLineTest, EmojiAreDrawnInColour) {
  QString text = QString::fromUcs4(U"H\U0001F600");
  TextLine line = boxLine(text, 40);
  ASSERT_EQ(line.runs().size(), 2u);
  // The emoji's run must come from a face flagged as colour.
  const Face& emoji = *line.runs()[1].face;
  EXPECT_TRUE(emoji.colour);
  // H is 700 units, i.e. 28 px at 40 px, so the emoji must add more than 20 px.
  EXPECT_GT(line.typographicWidth(), 28 + 20);

  LayerCanvas canvas(100, 60);
  canvas.drawLine(line, {0, 15}, {});
  QImage image = canvas.finish();
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Scanning starts at x 28, past the H's advance, and counts opaque pixels whose channels
    // differ, i.e. non-grey ones.
    for (int x = 28; x < image.width(); ++x) {
      QRgb p = image.pixel(x, y);
      coloured += qAlpha(p) > 200 && (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p));
    }
  }
  EXPECT_GT(coloured, 100);
}

TEST(TextLineTest, StandardTableResolvesEveryNameToAnInstalledFace) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"HelveticaNeue-Bold", "NimbusSans-Bold.otf"},
      {"Menlo-Bold", "DejaVuSansMono-Bold.ttf"},
      {"Menlo", "DejaVuSansMono.ttf"},
      {"Courier-Bold", "NimbusMonoPS-Bold.otf"},
      {"Impact", "NimbusSansNarrow-Bold.otf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each name resolves to an installed substitute whose file path contains the listed file name.
    EXPECT_TRUE(FontTable::standard().contains(c.name));
    Font font = Font::named(c.name, 38.18);
    ASSERT_TRUE(font.isValid());
    EXPECT_NE(font.faces().front()->file.find(c.file), std::string::npos);
    EXPECT_GT(TextLine(font, u"CH 3 \u2022 LOCAL").typographicWidth(), 0);
  }
  // The pixel text's triangle is not in the Courier substitute: a fallback draws it.
  TextLine play(Font::named("Courier-Bold", 20), u"\u25B6 PLAY");
  ASSERT_GE(play.runs().size(), 2u);
  // The first run's face differs from the primary face because the primary lacks U+25B6, as
  // checked on the next line.
  EXPECT_NE(play.runs()[0].face->file, play.font().faces()[0]->file);
  EXPECT_FALSE(play.font().faces()[0]->raw.supportsCharacter(0x25B6));
}

TEST(LayerCanvasTest, DrawsTheLineOnItsBaselineInBottomLeftCoordinates) {
  // "H" at 20 px: ink from x + 2 to x + 12 and from the baseline up 14 pixels.
  LayerCanvas canvas(60, 40);
  // The braces give fill colour, shadow and stroke. At 20 px, H's ink is 100..600 by 0..700 units,
  // i.e. x 12..22 and y 5..19 from origin (10, 5). The probes below sit one pixel inside or
  // outside those edges.
  canvas.drawLine(boxLine("H", 20), {10, 5}, {QColor(255, 0, 0), {}, {}});
  QImage image = canvas.finish();
  ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(probe(image, 12, 5), qRgba(255, 0, 0, 255));
  EXPECT_EQ(probe(image, 21, 18), qRgba(255, 0, 0, 255));
  for (auto [x, y] : {std::pair{11, 5}, {22, 5}, {12, 4}, {12, 19}, {15, 30}}) {
    EXPECT_EQ(qAlpha(probe(image, x, y)), 0) << x << "," << y;
  }
}

TEST(LayerCanvasTest, RepeatedGlyphsAreRenderedOnceAndMatchTheOutlines) {
  GlyphCache& cache = GlyphCache::forThisThread();
  // Clearing first and counting a difference keeps masks cached by earlier tests on this thread
  // out of the count.
  cache.clear();
  std::size_t before = cache.masksRendered();
  TextLine line = boxLine("HHHHgg", 20);
  LayerCanvas masked(160, 40);
  // Four H and two g drawn twice at one fractional origin still render only two masks.
  masked.drawLine(line, {3.25, 7.5}, {});
  masked.drawLine(line, {3.25, 7.5}, {});
  EXPECT_EQ(cache.masksRendered() - before, 2u);  // one H and one g at this phase

  // A clip makes the canvas fill the outlines instead; the pictures agree.
  LayerCanvas filled(160, 40);
  // Maximum alpha difference allowed is 8 out of 255, for the antialiasing of the two paths.
  filled.painter().setClipRect(QRectF(0, 0, 160, 40));
  filled.drawLine(line, {3.25, 7.5}, {});
  filled.drawLine(line, {3.25, 7.5}, {});
  QImage a = masked.finish(), b = filled.finish();
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      worst = std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
    }
  }
  EXPECT_LE(worst, 8);
}

TEST(LayerCanvasTest, ShadowFallsOnTheOffsetSideOnly) {
  TextLine line = boxLine("H", 20);  // ink x 12..22, y 10..24 at origin (10, 10)
  auto draw = [&](std::optional<Shadow> shadow) {
    LayerCanvas canvas(50, 40);
    canvas.drawLine(line, {10, 10}, {Qt::white, shadow, {}});
    return canvas.finish();
  };
  QImage plain = draw(std::nullopt);
  // The offset (3, -3) in bottom-up coordinates moves the shadow right and down from the ink at x
  // 12..22, y 10..24.
  QImage shadowed = draw(Shadow{3, -3, 2, QColor(0, 0, 0, 255)});

  // Right of and below the ink: shadow, dark.
  QRgb below = probe(shadowed, 23, 8);
  EXPECT_GT(qAlpha(below), 100);
  EXPECT_LT(qRed(below), 40);
  EXPECT_EQ(qAlpha(probe(plain, 23, 8)), 0);
  // Left of and above it: nothing.
  EXPECT_EQ(qAlpha(probe(shadowed, 10, 26)), 0);
  EXPECT_EQ(qAlpha(probe(shadowed, 9, 20)), 0);
  // The text itself stays on top.
  EXPECT_EQ(probe(shadowed, 14, 14), qRgba(255, 255, 255, 255));
}

TEST(LayerCanvasTest, ShadowOfADrawingFollowsItsShape) {
  LayerCanvas canvas(40, 40);
  // Offset 0, -6 with no blur: the blue copy covers y 14..24 under the white square at y 20..30.
  canvas.drawWithShadow(Shadow{0, -6, 0, QColor(0, 0, 255, 255)}, {10, 20, 10, 10},
                        [](LayerCanvas& layer) { layer.painter().fillRect(QRectF(10, 20, 10, 10), Qt::white); });
  QImage image = canvas.finish();
  EXPECT_EQ(probe(image, 15, 25), qRgba(255, 255, 255, 255));
  EXPECT_EQ(probe(image, 15, 16), qRgba(0, 0, 255, 255));  // six rows lower, under the square
  EXPECT_EQ(qAlpha(probe(image, 15, 31)), 0);
  EXPECT_EQ(qAlpha(probe(image, 22, 16)), 0);
}

TEST(LayerCanvasTest, FillAndStrokeOutlinesEveryGlyph) {
  TextLine line = boxLine("H", 40);  // ink x 14..34, y 10..38 at origin (10, 10)
  LayerCanvas canvas(60, 60);
  // A 4 px stroke reaches 2 px each side of the outline, so around the left edge at x 14 it covers
  // x 12..16. The black pixel at 15 shows the stroke is drawn over the fill.
  canvas.drawLine(line, {10, 10}, {QColor(255, 220, 0), {}, Stroke{4, Qt::black}});
  QImage image = canvas.finish();
  EXPECT_EQ(probe(image, 24, 24), qRgba(255, 220, 0, 255));
  EXPECT_EQ(probe(image, 12, 24), qRgba(0, 0, 0, 255));  // outside the ink, inside the stroke
  EXPECT_EQ(probe(image, 15, 24), qRgba(0, 0, 0, 255));  // inside the ink, under the stroke
  EXPECT_EQ(qAlpha(probe(image, 11, 24)), 0);
}

TEST(LayerCanvasTest, NearestNeighbourEnlargementKeepsHardEdges) {
  QImage source(2, 2, QImage::Format_ARGB32_Premultiplied);
  source.setPixel(0, 0, qRgba(255, 0, 0, 255));  // top left
  source.setPixel(1, 0, qRgba(0, 255, 0, 255));
  source.setPixel(0, 1, qRgba(0, 0, 255, 255));
  source.setPixel(1, 1, qRgba(255, 255, 255, 255));
  LayerCanvas canvas(12, 12);
  // Each source pixel becomes a 5 by 5 block in the 10 by 10 target at (1, 1). The source's top
  // row fills y 6..10, with red at x 1..5 and green at x 6..10.
  canvas.drawImage(source, {1, 1, 10, 10}, Interpolation::nearest);
  QImage image = canvas.finish();
  EXPECT_EQ(probe(image, 1, 10), qRgba(255, 0, 0, 255));  // the source's top row lands at the top
  EXPECT_EQ(probe(image, 5, 10), qRgba(255, 0, 0, 255));
  EXPECT_EQ(probe(image, 6, 10), qRgba(0, 255, 0, 255));
  EXPECT_EQ(probe(image, 5, 5), qRgba(0, 0, 255, 255));
  EXPECT_EQ(probe(image, 6, 5), qRgba(255, 255, 255, 255));
  EXPECT_EQ(qAlpha(probe(image, 0, 0)), 0);
}

TEST(LayerCanvasTest, LayerSizeRoundsHalfAwayFromZeroAndIsAtLeastOne) {
  // 82.8 rounds to 83 and 2.5 to 3. 0.4 rounds to 0 and is raised to 1, as are 0, negative values
  // and NaN.
  EXPECT_EQ(LayerCanvas::layerSize(0, 0), QSize(1, 1));
  EXPECT_EQ(LayerCanvas::layerSize(1280, 82.8), QSize(1280, 83));
  EXPECT_EQ(LayerCanvas::layerSize(2.5, 0.4), QSize(3, 1));
  EXPECT_EQ(LayerCanvas::layerSize(-5, std::nan("")), QSize(1, 1));
}

}  // namespace
}  // namespace vidlark::text
