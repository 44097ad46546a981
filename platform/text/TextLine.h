#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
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

// One run of consecutive characters drawn by one face. Glyph x positions are relative to the line's origin.
struct GlyphRun {
  std::size_t face = 0;
  std::vector<std::uint32_t> glyphs;
  std::vector<double> x;
  // Colour runs are drawn as text through the face's QFont.
  QString text;
  double startX = 0;
  double advance = 0;
};

// One line of text laid out in a font, measured once and drawn as often as needed. Control characters (newlines,
// tabs and the other C0 and C1 codes) lay out as spaces. Coordinates are y-up from the baseline origin, the left end
// of the baseline.
class TextLine {
 public:
  TextLine() = default;
  TextLine(Font font, QStringView text);

  // Sum of the advances, trailing spaces included.
  double typographicWidth() const { return width_; }
  // The line's ink box: the union of its glyphs' outlines; empty (all zero) for a line without ink.
  const LineBounds& opticalBounds() const { return ink_; }
  double ascent() const { return font_.ascent(); }
  double descent() const { return font_.descent(); }

  bool isEmpty() const { return runs_.empty(); }
  const Font& font() const { return font_; }
  const std::vector<GlyphRun>& runs() const { return runs_; }
  const QString& text() const { return text_; }

  // The text as it is laid out: control characters replaced by spaces.
  static QString displayText(QStringView text);

 private:
  Font font_;
  QString text_;
  std::vector<GlyphRun> runs_;
  double width_ = 0;
  LineBounds ink_;
};

}  // namespace vidlark::text
