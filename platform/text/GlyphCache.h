#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace vidlark::text {

// One font face as Qt's text layout uses it, at `unitsPerEm` pixels (one unit per pixel at the face's design size,
// or at the size the line was laid out in), so that outlines are exact; a Font scales them to its pixel size.
struct Face {
  // The file, for a face named by file; empty for one the system's fallback chose.
  std::string file;
  // The family the font database knows the face by.
  QString family;
  QRawFont raw;
  double unitsPerEm = 1000;
  // Colour faces (bitmap or layered emoji) have no outlines: their glyphs are drawn by Qt's font engine.
  bool colour = false;
  int key = 0;
};

// Colour glyphs are rendered at this size when the drawing is scaled or rotated.
inline constexpr double kColourReferenceSize = 100.0;

// A glyph's outline in font units, y down from the baseline origin (Qt's orientation), and its exact bounds. A glyph
// the face has no drawing for (its missing glyph without outline) gets a box, so that no character vanishes.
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

// A colour glyph rendered once at a size and a quarter-pixel phase, premultiplied, placed like a GlyphMask.
struct ColourGlyph {
  int x = 0;
  int y = 0;
  QImage image;
};

// Faces, outlines and glyph images of the calling thread. Qt font engines must be used and released on the thread
// that made them, so each thread keeps its own; the render thread and the GUI thread never share one.
class GlyphCache {
 public:
  static GlyphCache& forThisThread();

  // Null when the file does not load as a font.
  std::shared_ptr<const Face> face(const std::string& file);
  // The face of a glyph run that Qt's layout produced; the same face for every run of that font.
  std::shared_ptr<const Face> face(const QRawFont& laidOut);

  const GlyphOutline& outline(const Face& face, std::uint32_t glyph);
  // phaseX, phaseY in quarter pixels, 0 to 3.
  const GlyphMask& mask(const Face& face, double pixelSize, std::uint32_t glyph, int phaseX, int phaseY);
  const ColourGlyph& colourGlyph(const Face& face, double pixelSize, std::uint32_t glyph, int phaseX, int phaseY);
  // The glyph's coverage (a colour glyph's alpha) blurred by a blur radius in pixels (a Gaussian of sigma radius / 2)
  // and placed like its mask: the glyph's share of a line's shadow, which is the sum of its glyphs' shares.
  const GlyphMask& shadowMask(const Face& face, double pixelSize, std::uint32_t glyph, int phaseX, int phaseY,
                              double blurRadius);

  std::size_t maskCount() const { return masks_.size(); }
  std::size_t masksRendered() const { return masksRendered_; }
  // Every glyph image asked for (drawn glyphs), cached or not: the drawing work of this thread.
  std::size_t glyphImagesUsed() const { return glyphImagesUsed_; }
  void clear();

 private:
  GlyphCache() = default;

  std::map<std::string, std::shared_ptr<const Face>> faces_;
  std::map<QByteArray, std::shared_ptr<const Face>> laidOutFaces_;
  std::map<std::pair<int, std::uint32_t>, GlyphOutline> outlines_;
  std::map<std::tuple<int, double, std::uint32_t, int, int>, GlyphMask> masks_;
  std::map<std::tuple<int, double, std::uint32_t, int, int>, ColourGlyph> colourGlyphs_;
  std::map<std::tuple<int, double, std::uint32_t, int, int, double>, GlyphMask> shadowMasks_;
  std::size_t masksRendered_ = 0;
  std::size_t glyphImagesUsed_ = 0;
  int nextKey_ = 1;
};

// The family a font file is known by in Qt's font database, registering the file once per process; empty when it
// cannot be registered.
QString registeredFamily(const std::string& file);

}  // namespace vidlark::text
