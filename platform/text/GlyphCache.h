#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace vidlark::text {

// One font file, loaded once per thread at its design size (one unit per pixel) so that advances and outlines are
// exact; a Font scales them to its pixel size.
struct Face {
  std::string file;
  QRawFont raw;
  double unitsPerEm = 1000;
  // Advance widths in font units by glyph index, from the font's horizontal metrics.
  std::vector<std::uint16_t> advances;
  // Colour faces (bitmap or layered emoji) are drawn through QFont at kColourReferenceSize and scaled, because
  // QRawFont cannot rasterise their glyphs.
  bool colour = false;
  QFont colourFont;
  int key = 0;

  double advance(std::uint32_t glyph) const;
};

inline constexpr double kColourReferenceSize = 100.0;

// A glyph's outline in font units, y down from the baseline origin (Qt's orientation), and its exact bounds.
struct GlyphOutline {
  QPainterPath path;
  QRectF bounds;
};

// A glyph's coverage rendered once at a size and a quarter-pixel phase; (x, y) is the top-left pixel relative to the
// glyph origin rounded down, y down.
struct GlyphMask {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;
};

// Faces, outlines and glyph masks of the calling thread. Qt font engines must be used and released on the thread
// that made them, so each thread keeps its own; the render thread and the GUI thread never share one.
class GlyphCache {
 public:
  static GlyphCache& forThisThread();

  // Null when the file does not load as a font.
  std::shared_ptr<const Face> face(const std::string& file);
  const GlyphOutline& outline(const Face& face, std::uint32_t glyph);
  // phaseX, phaseY in quarter pixels, 0 to 3.
  const GlyphMask& mask(const Face& face, double pixelSize, std::uint32_t glyph, int phaseX, int phaseY);

  std::size_t maskCount() const { return masks_.size(); }
  std::size_t masksRendered() const { return masksRendered_; }
  void clear();

 private:
  GlyphCache() = default;

  std::map<std::string, std::shared_ptr<const Face>> faces_;
  std::map<std::pair<int, std::uint32_t>, GlyphOutline> outlines_;
  std::map<std::tuple<int, double, std::uint32_t, int, int>, GlyphMask> masks_;
  std::size_t masksRendered_ = 0;
  int nextKey_ = 1;
};

}  // namespace vidlark::text
