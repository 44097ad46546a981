/*
 * Lays a bar text out once and rasterises it into colourless coverage that frames can later tint
 * and lay onto the bar. make builds the trimmed line and the cycle (the line plus the separator)
 * and finds the ink box and one baseline shared by both. It then calls draw once for the cycle
 * and, where the text may stay static, once per alignment. draw places each glyph on quarter
 * pixels and takes the union of all glyph and shadow mask boxes from the thread's glyph cache. A
 * second pass blends one-colour glyphs, sums shadows with a clamp at the end, and keeps colour
 * glyphs as pictures of their own.
 */
#include "bar/LowerThirdBarText.h"

#include <algorithm>
#include <climits>

#include "bar/LowerThirdBar.h"
#include "platform/text/GlyphCache.h"

namespace vidlark {

namespace {

// Both passes of draw ask the cache with this same blur, so the box measured in the first pass
// covers every shadow mask laid in the second.
constexpr double kShadowBlur = 3;
// Offset (1, -2) y-up: one column right, two rows down.
constexpr int kShadowColumns = 1;
constexpr int kShadowRows = 2;

// One inked glyph ready to draw: its face and glyph id, its whole-pixel origin, and the
// quarter-pixel phase handed to the cache with it.
struct Placed {
  const text::Face* face;
  std::uint32_t glyph;
  long long x, y;
  int phaseX, phaseY;
};

// The line's glyphs with ink, their origins on quarter pixels: `originX` from the coverage's column 0 and the
// baseline `baselineY` rows up from the bottom of the 83-row band.
std::vector<Placed> placedGlyphs(const text::TextLine& line, double originX, double baselineY) {
  std::vector<Placed> out;
  // The huge range on both sides takes every glyph of the line.
  const auto [first, last] = line.glyphsReaching(-1e300, 1e300);
  for (const text::PlacedGlyph* placed = first; placed != last; ++placed) {
    const text::GlyphRun& run = line.runs()[placed->run];
    const auto [x, phaseX] = LowerThirdBar::quarterPixels(originX + run.x[placed->index]);
    // Band rows count down from the top, so the height is flipped: a baseline 20 up with run
    // offset 0 lands 83 - 20 = 63 rows down.
    const auto [y, phaseY] =
        LowerThirdBar::quarterPixels(LowerThirdBar::kBandHeight - (baselineY + run.y[placed->index]));
    out.push_back({run.face.get(), run.glyphs[placed->index], x, y, phaseX, phaseY});
  }
  return out;
}

// The line drawn without colours. Glyph coverages add up as glyphs of one colour drawn over each other do; the
// shadow is the sum of the glyphs' blurred coverages (blurring is linear, so this is the line's coverage blurred).
BarTextCoverage draw(const text::TextLine& line, double originX, double baselineY) {
  BarTextCoverage out;
  // Empty text, or text without ink, gives an empty coverage whose isEmpty is true.
  if (line.isEmpty() || line.opticalBounds().isEmpty()) {
    return out;
  }
  text::GlyphCache& cache = text::GlyphCache::forThisThread();
  const double size = line.font().pixelSize();
  const std::vector<Placed> glyphs = placedGlyphs(line, originX, baselineY);

  // The box starts inverted so the first non-empty mask sets it; zero-sized masks are skipped, and
  // colour glyphs still add their shadow.
  long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
  auto include = [&](long long x, long long y, int width, int height) {
    if (width > 0 && height > 0) {
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + width);
      bottom = std::max(bottom, y + height);
    }
  };
  for (const Placed& g : glyphs) {
    const text::GlyphMask& shade = cache.shadowMask(*g.face, size, g.glyph, g.phaseX, g.phaseY, kShadowBlur);
    include(g.x + shade.x + kShadowColumns, g.y + shade.y + kShadowRows, shade.width, shade.height);
    if (!g.face->colour) {
      const text::GlyphMask& mask = cache.mask(*g.face, size, g.glyph, g.phaseX, g.phaseY);
      include(g.x + mask.x, g.y + mask.y, mask.width, mask.height);
    }
  }
  // With no ink, left stays at or beyond right. The size limits keep the int casts and the buffer
  // bounded; past them the coverage stays empty.
  if (left >= right || top >= bottom || right - left > INT_MAX / 2 || bottom - top > 4096) {
    return out;
  }
  out.left = static_cast<int>(left);
  out.top = static_cast<int>(top);
  out.width = static_cast<int>(right - left);
  out.height = static_cast<int>(bottom - top);
  const std::size_t area = static_cast<std::size_t>(out.width) * out.height;
  out.glyphs.assign(area, 0);
  // Sums are 16-bit so overlapping shadows are added before the clamp to 255 at the end.
  std::vector<std::uint16_t> shadowSum(area, 0);

  auto lay = [&](const text::GlyphMask& mask, long long x, long long y, const auto& combine) {
    for (int row = 0; row < mask.height; ++row) {
      // The index is relative to out.top and out.left. It stays inside the buffer because the
      // first pass included this same box.
      const std::size_t at = static_cast<std::size_t>(y + row - out.top) * out.width + (x - out.left);
      const std::uint8_t* coverage = mask.alpha.data() + static_cast<std::size_t>(row) * mask.width;
      for (int column = 0; column < mask.width; ++column) {
        combine(at + column, coverage[column]);
      }
    }
  };
  for (const Placed& g : glyphs) {
    const text::GlyphMask& shade = cache.shadowMask(*g.face, size, g.glyph, g.phaseX, g.phaseY, kShadowBlur);
    lay(shade, g.x + shade.x + kShadowColumns, g.y + shade.y + kShadowRows,
        [&](std::size_t at, int a) { shadowSum[at] = static_cast<std::uint16_t>(shadowSum[at] + a); });
    if (g.face->colour) {
      const text::ColourGlyph& colour = cache.colourGlyph(*g.face, size, g.glyph, g.phaseX, g.phaseY);
      if (!colour.image.isNull()) {
        // A colour glyph adds only its shadow to the coverage; its image is kept whole at its own
        // position.
        out.pictures.push_back({static_cast<int>(g.x + colour.x), static_cast<int>(g.y + colour.y), colour.image});
      }
      continue;
    }
    const text::GlyphMask& mask = cache.mask(*g.face, size, g.glyph, g.phaseX, g.phaseY);
    lay(mask, g.x + mask.x, g.y + mask.y, [&](std::size_t at, int a) {
      const int c = out.glyphs[at];
      // This is c + a - c*a/255, rounded: the union of two coverages, which never passes 255. For
      // c = a = 128: 256 - (16384 + 127)/255 = 192.
      out.glyphs[at] = static_cast<std::uint8_t>(c + a - (c * a + 127) / 255);
    });
  }
  out.shadow.resize(area);
  std::transform(shadowSum.begin(), shadowSum.end(), out.shadow.begin(),
                 [](std::uint16_t sum) { return static_cast<std::uint8_t>(std::min<int>(sum, 255)); });
  return out;
}

}  // namespace

std::size_t BarTextCoverage::byteSize() const {
  std::size_t bytes = glyphs.size() + shadow.size();
  for (const Picture& picture : pictures) {
    bytes += static_cast<std::size_t>(picture.image.sizeInBytes());
  }
  return bytes;
}

std::shared_ptr<const LowerThirdBarText> LowerThirdBarText::make(const QString& trimmed, const text::FontTable& fonts) {
  auto made = std::make_shared<LowerThirdBarText>();
  made->text_ = trimmed;
  const text::Font font = text::Font::named(LowerThirdBar::kFontName, LowerThirdBar::kFontSize, fonts);
  const text::TextLine line(font, trimmed);
  made->bounds_ = line.opticalBounds();
  // The scroll decision uses ink width, not advance.
  made->tooWide_ = made->bounds_.width > LowerThirdBar::kScrollThreshold;
  // One baseline, from the trimmed line's ink box, serves the static lines and the cycle alike, so
  // scrolling and static text sit at the same height.
  const double baselineY = LowerThirdBar::quarterPixelValue(LowerThirdBar::baselineY(0, made->bounds_));

  const text::TextLine cycle(font, trimmed + LowerThirdBar::separator());
  // A cycle narrower than a pixel (no usable font) would never fill the bar; such a text is drawn static.
  if (cycle.typographicWidth() >= 1) {
    // The cycle is drawn from x = 0; its advance is the spacing between copies, and inkX is where
    // its ink starts.
    made->cycle_ = Cycle{draw(cycle, 0, baselineY), cycle.typographicWidth(), cycle.opticalBounds().x};
  }
  // Static lines are drawn only when the text cannot scroll (no cycle) or scrolls only when forced
  // (not too wide); otherwise lines_ stay empty.
  if (!made->cycle_ || !made->tooWide_) {
    for (LowerThirdTextAlignment alignment : allLowerThirdTextAlignments) {
      const double x = LowerThirdBar::quarterPixelValue(LowerThirdBar::staticOriginX(alignment, made->bounds_));
      made->lines_[static_cast<std::size_t>(alignment)] = draw(line, x, baselineY);
    }
  }
  return made;
}

const BarTextCoverage& LowerThirdBarText::line(LowerThirdTextAlignment alignment) const {
  return lines_[static_cast<std::size_t>(alignment)];
}

}  // namespace vidlark
