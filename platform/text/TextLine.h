#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/text/Font.h"

namespace vidlark::text {

// A rectangle in y-up coordinates: (x, y) is its lower-left corner.
struct LineBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
};

// Glyphs of one face in the order Qt's layout gave them. Positions are in pixels from the line's origin: x to the
// right, y up from the baseline (marks and vowel signs sit above or below it).
struct GlyphRun {
  std::shared_ptr<const Face> face;
  std::vector<std::uint32_t> glyphs;
  std::vector<double> x;
  std::vector<double> y;
};

// A glyph with ink, by its place on the line.
struct PlacedGlyph {
  double x = 0;
  std::uint32_t run = 0;
  std::uint32_t index = 0;
};

// One line of text laid out in a font by Qt's text layout (bidirectional order, joining, marks, clusters), measured
// once and drawn as often as needed. Characters whose Unicode presentation is emoji (or that a U+FE0F asks to be)
// are drawn by the font's colour face; characters no face has are drawn as a box. Control characters (newlines,
// tabs and the other C0 and C1 codes) lay out as spaces. Coordinates are y-up from the baseline origin, the left end
// of the baseline. Cheap to copy: copies share the laid-out glyphs.
class TextLine {
 public:
  TextLine() = default;
  TextLine(Font font, QStringView text);

  // Sum of the advances, trailing spaces included.
  double typographicWidth() const { return data_ ? data_->width : 0.0; }
  // The line's ink box: the union of its glyphs' outlines; empty (all zero) for a line without ink.
  const LineBounds& opticalBounds() const;
  double ascent() const { return font_.ascent(); }
  double descent() const { return font_.descent(); }

  bool isEmpty() const { return !data_ || data_->runs.empty(); }
  const Font& font() const { return font_; }
  const std::vector<GlyphRun>& runs() const;
  const QString& text() const { return text_; }

  // The glyphs with ink whose ink may reach into [left, right] (x from the line's origin), in x order: a drawing
  // walks only what it shows, whatever the line's length.
  std::pair<const PlacedGlyph*, const PlacedGlyph*> glyphsReaching(double left, double right) const;

  // The text as it is laid out: control characters replaced by spaces, composed (Unicode NFC).
  static QString displayText(QStringView text);
  // UTF-16 ranges [start, start + length) of the characters drawn as emoji: emoji presentation by default and not
  // followed by U+FE0E, or followed by U+FE0F, with their modifiers, joined sequences and keycaps.
  static std::vector<std::pair<int, int>> emojiRanges(QStringView text);

 private:
  struct Data {
    std::vector<GlyphRun> runs;
    std::vector<PlacedGlyph> inked;
    // How far ink reaches left and right of a glyph's x, over all glyphs.
    double reachLeft = 0;
    double reachRight = 0;
    double width = 0;
    LineBounds ink;
  };

  Font font_;
  QString text_;
  std::shared_ptr<const Data> data_;
};

}  // namespace vidlark::text
