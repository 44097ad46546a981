/*
 * Lays out one line of text with Qt's QTextLayout, giving emoji ranges the font's emoji face, and
 * turns the glyph runs into y-up pixel positions. The constructor does all the work once. It
 * normalises the text and lays it out unwrapped. It scales each run's positions by pixelSize /
 * layoutSize and sorts the runs by their leftmost x. Then it measures every glyph's ink, building
 * the union box, an x-sorted list of inked glyphs and the widest left and right reach.
 * glyphsReaching binary-searches that list, and copies of a line share the immutable Data.
 */
#include "platform/text/TextLine.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <unicode/uchar.h>

#include <algorithm>
#include <utility>

namespace vidlark::text {

namespace {

constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kKeycap = 0x20E3;

// C0 codes, DEL, the C1 codes and the Unicode line and paragraph separators; displayText turns
// each into a space.
bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool has(char32_t c, UProperty property) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0;
}

bool isRegionalIndicator(char32_t c) {
  return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// What continues an emoji after its first character: presentation selectors, skin tones, tags and the keycap.
bool extendsEmoji(char32_t c) {
  return c == kEmojiPresentation || c == kKeycap || has(c, UCHAR_EMOJI_MODIFIER) || (c >= 0xE0020 && c <= 0xE007F);
}

// An empty box is skipped and an empty `into` is replaced outright, so the all-zero starting box
// never pulls the union towards (0, 0).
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

// A y-down glyph box in face units as a y-up box in pixels at (x, y).
LineBounds placed(const QRectF& rect, double scale, double x, double y) {
  return {rect.left() * scale + x, -rect.bottom() * scale + y, rect.width() * scale, rect.height() * scale};
}

const LineBounds kNoInk{};
const std::vector<GlyphRun> kNoRuns;

}  // namespace

QString TextLine::displayText(QStringView text) {
  QString out = text.toString();
  // Each UTF-16 unit is tested on its own; surrogate halves never fall in the control ranges, so
  // only single-unit characters change.
  for (QChar& c : out) {
    if (isControl(c.unicode())) {
      c = QLatin1Char(' ');
    }
  }
  return out.normalized(QString::NormalizationForm_C);
}

std::vector<std::pair<int, int>> TextLine::emojiRanges(QStringView text) {
  std::vector<std::pair<int, int>> ranges;
  const qsizetype n = text.size();
  // Past the end this gives (0, 0), which no emoji test matches; an unpaired surrogate counts as
  // one unit.
  auto at = [&](qsizetype i) -> std::pair<char32_t, int> {
    if (i >= n) {
      return {0, 0};
    }
    if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      return {QChar::surrogateToUcs4(text[i], text[i + 1]), 2};
    }
    return {text[i].unicode(), 1};
  };
  qsizetype i = 0;
  while (i < n) {
    auto [c, length] = at(i);
    const char32_t next = at(i + length).first;
    // The digit 1 has the Emoji property, so "1" U+FE0F U+20E3 starts a range here, and the loop
    // below adds the selector and the keycap for a length of 3.
    const bool emoji = (has(c, UCHAR_EMOJI_PRESENTATION) && next != kTextPresentation) ||
                       (has(c, UCHAR_EMOJI) && next == kEmojiPresentation);
    if (!emoji) {
      i += length;
      continue;
    }
    const qsizetype start = i;
    const bool flag = isRegionalIndicator(c);
    i += length;
    // Two regional indicators make one flag; a third fails extendsEmoji, ends this range and
    // starts the next one.
    if (flag && isRegionalIndicator(at(i).first)) {
      i += at(i).second;
    }
    while (i < n) {
      auto [d, dl] = at(i);
      if (extendsEmoji(d)) {
        i += dl;
      } else if (d == kZeroWidthJoiner && has(at(i + dl).first, UCHAR_EMOJI)) {
        i += dl + at(i + dl).second;
      } else {
        break;
      }
    }
    ranges.emplace_back(static_cast<int>(start), static_cast<int>(i - start));
  }
  return ranges;
}

TextLine::TextLine(Font font, QStringView text) : font_(std::move(font)), text_(displayText(text)) {
  // data_ stays null, which the accessors read as width 0, no runs and no ink.
  if (!font_.isValid() || text_.isEmpty()) {
    return;
  }
  auto data = std::make_shared<Data>();
  QTextLayout layout(text_, font_.textFont());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  // The ranges are offsets into text_, the normalised string the layout itself sees.
  if (font_.emojiFont()) {
    QList<QTextLayout::FormatRange> formats;
    for (auto [start, length] : emojiRanges(text_)) {
      QTextLayout::FormatRange range;
      range.start = start;
      range.length = length;
      range.format.setFont(*font_.emojiFont());
      formats.append(range);
    }
    layout.setFormats(formats);
  }
  layout.beginLayout();
  QTextLine qtLine = layout.createLine();
  if (qtLine.isValid()) {
    // Together with NoWrap, a width far beyond any line keeps the whole text on this one line.
    qtLine.setLineWidth(1e6);
  }
  layout.endLayout();
  if (!qtLine.isValid()) {
    return;
  }

  GlyphCache& cache = GlyphCache::forThisThread();
  // With a layoutSize of 100 and a pixelSize of 24, an x of 50 becomes 12 pixels.
  const double scale = font_.pixelSize() / font_.layoutSize();
  // Qt's positions are y-down from the layout's top, so the baseline minus y gives the height
  // above the baseline.
  const double baseline = qtLine.y() + qtLine.ascent();
  for (const QGlyphRun& laidOut : layout.glyphRuns()) {
    const QList<quint32> glyphs = laidOut.glyphIndexes();
    const QList<QPointF> positions = laidOut.positions();
    // Skipping empty runs also keeps min_element in the sort below off empty ranges.
    if (glyphs.isEmpty() || glyphs.size() != positions.size()) {
      continue;
    }
    GlyphRun run;
    run.face = cache.face(laidOut.rawFont());
    for (qsizetype g = 0; g < glyphs.size(); ++g) {
      run.glyphs.push_back(glyphs[g]);
      run.x.push_back(positions[g].x() * scale);
      run.y.push_back((baseline - positions[g].y()) * scale);
    }
    data->runs.push_back(std::move(run));
  }
  // Runs from left to right.
  std::stable_sort(data->runs.begin(), data->runs.end(), [](const GlyphRun& a, const GlyphRun& b) {
    return *std::min_element(a.x.begin(), a.x.end()) < *std::min_element(b.x.begin(), b.x.end());
  });
  for (std::size_t r = 0; r < data->runs.size(); ++r) {
    const GlyphRun& run = data->runs[r];
    const Face& face = *run.face;
    const double faceScale = font_.scale(face);
    for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
      const QRectF box = face.colour ? face.raw.boundingRect(run.glyphs[g]) : cache.outline(face, run.glyphs[g]).bounds;
      // Inkless glyphs such as spaces are never listed in inked, so glyphsReaching never returns
      // them.
      if (box.isEmpty()) {
        continue;
      }
      const LineBounds ink = placed(box, faceScale, run.x[g], run.y[g]);
      unite(data->ink, ink);
      data->inked.push_back({run.x[g], static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g)});
      // The reach is how far any ink extends past its glyph's x, which lets glyphsReaching find
      // glyphs whose x lies outside a span but whose ink enters it.
      data->reachLeft = std::max(data->reachLeft, run.x[g] - ink.x);
      data->reachRight = std::max(data->reachRight, ink.maxX() - run.x[g]);
    }
  }
  // The stable sort keeps glyphs at equal x in run and glyph order for the binary searches.
  std::stable_sort(data->inked.begin(), data->inked.end(),
                   [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x < b.x; });
  // naturalTextWidth counts trailing spaces because of IncludeTrailingSpaces.
  data->width = qtLine.naturalTextWidth() * scale;
  data_ = std::move(data);
}

const LineBounds& TextLine::opticalBounds() const {
  // The static empty values let a line without data still return references.
  return data_ ? data_->ink : kNoInk;
}

const std::vector<GlyphRun>& TextLine::runs() const {
  return data_ ? data_->runs : kNoRuns;
}

std::pair<const PlacedGlyph*, const PlacedGlyph*> TextLine::glyphsReaching(double left, double right) const {
  if (!data_ || data_->inked.empty()) {
    return {nullptr, nullptr};
  }
  const auto& inked = data_->inked;
  // A glyph can reach right to x + reachRight, so with left 100 and reachRight 30 the search keeps
  // glyphs from x 70 on; the right bound mirrors this with reachLeft.
  auto first = std::lower_bound(inked.begin(), inked.end(), left - data_->reachRight,
                                [](const PlacedGlyph& glyph, double x) { return glyph.x < x; });
  auto last = std::upper_bound(first, inked.end(), right + data_->reachLeft,
                               [](double x, const PlacedGlyph& glyph) { return x < glyph.x; });
  // The pointers stay valid while this line or a copy holds data_; an empty span gives first ==
  // last.
  return {inked.data() + (first - inked.begin()), inked.data() + (last - inked.begin())};
}

}  // namespace vidlark::text
