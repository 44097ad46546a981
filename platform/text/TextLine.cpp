#include "platform/text/TextLine.h"

#include <QFontMetricsF>

#include <algorithm>
#include <optional>
#include <utility>

namespace vidlark::text {

namespace {

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Characters that modify the one before them and belong to its run: zero-width joiner, variation selectors,
// skin-tone modifiers, tag characters and the keycap.
bool joinsPrevious(char32_t c) {
  return c == 0x200D || c == 0xFE0E || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F) || c == 0x20E3;
}

// Pictographs from U+1F000 on default to emoji presentation; others only when followed by U+FE0F.
bool wantsEmoji(char32_t c, std::optional<char32_t> next) {
  return c >= 0x1F000 || (next && *next == 0xFE0F);
}

struct Segment {
  std::size_t face;
  std::u32string text;
};

void unite(LineBounds& into, const LineBounds& box) {
  if (box.isEmpty()) {
    return;
  }
  if (into.isEmpty()) {
    into = box;
    return;
  }
  double x0 = std::min(into.x, box.x);
  double y0 = std::min(into.y, box.y);
  double x1 = std::max(into.maxX(), box.maxX());
  double y1 = std::max(into.maxY(), box.maxY());
  into = {x0, y0, x1 - x0, y1 - y0};
}

// Qt's y-down rectangle relative to the baseline origin, scaled, as a y-up box moved by dx.
LineBounds fromQt(const QRectF& rect, double scale, double dx) {
  return {rect.left() * scale + dx, -rect.bottom() * scale, rect.width() * scale, rect.height() * scale};
}

}  // namespace

QString TextLine::displayText(QStringView text) {
  QString out = text.toString();
  for (QChar& c : out) {
    if (isControl(c.unicode())) {
      c = QLatin1Char(' ');
    }
  }
  return out;
}

TextLine::TextLine(Font font, QStringView text) : font_(std::move(font)), text_(displayText(text)) {
  if (!font_.isValid() || text_.isEmpty()) {
    return;
  }
  std::u32string codePoints;
  for (char32_t c : text_.toUcs4()) {
    codePoints.push_back(c);
  }

  std::vector<Segment> segments;
  for (std::size_t i = 0; i < codePoints.size(); ++i) {
    char32_t c = codePoints[i];
    if (joinsPrevious(c) && !segments.empty()) {
      const Face& previous = *font_.faces()[segments.back().face];
      if (previous.colour || previous.raw.supportsCharacter(c)) {
        segments.back().text.push_back(c);
      }
      continue;
    }
    std::optional<char32_t> next;
    if (i + 1 < codePoints.size()) {
      next = codePoints[i + 1];
    }
    std::size_t face = font_.faceFor(c, wantsEmoji(c, next));
    if (segments.empty() || segments.back().face != face) {
      segments.push_back({face, {}});
    }
    segments.back().text.push_back(c);
  }

  GlyphCache& cache = GlyphCache::forThisThread();
  double pen = 0;
  for (const auto& segment : segments) {
    const Face& face = *font_.faces()[segment.face];
    GlyphRun run;
    run.face = segment.face;
    run.startX = pen;
    run.text = QString::fromUcs4(segment.text.data(), static_cast<qsizetype>(segment.text.size()));
    if (face.colour) {
      double scale = font_.pixelSize() / kColourReferenceSize;
      QFontMetricsF metrics(face.colourFont);
      run.advance = metrics.horizontalAdvance(run.text) * scale;
      unite(ink_, fromQt(metrics.tightBoundingRect(run.text), scale, pen));
    } else {
      QList<quint32> glyphs = face.raw.glyphIndexesForString(run.text);
      double scale = font_.scale(face);
      double x = pen;
      for (qsizetype g = 0; g < glyphs.size(); ++g) {
        run.glyphs.push_back(glyphs[g]);
        run.x.push_back(x);
        const GlyphOutline& outline = cache.outline(face, glyphs[g]);
        if (!outline.path.isEmpty()) {
          unite(ink_, fromQt(outline.bounds, scale, x));
        }
        x += face.advance(glyphs[g]) * scale;
      }
      run.advance = x - pen;
    }
    pen += run.advance;
    runs_.push_back(std::move(run));
  }
  width_ = pen;
}

}  // namespace vidlark::text
