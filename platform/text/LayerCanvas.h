#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/text/TextLine.h"

namespace vidlark::text {

// A drop shadow: offset in y-up pixels ((1, -2) falls right and down), blur radius in pixels and colour. It is made
// from the coverage of what it belongs to, so it has the shape of the text or drawing that casts it.
struct Shadow {
  double dx = 0;
  double dy = 0;
  double blur = 0;
  QColor color = QColor(0, 0, 0, 85);
};

// Outline drawn over the fill of each glyph, centred on the outline.
struct Stroke {
  double width = 1;
  QColor color = Qt::black;
};

struct TextStyle {
  QColor fill = Qt::white;
  std::optional<Shadow> shadow;
  std::optional<Stroke> stroke;
};

// The shadow or glow that `drawing` casts: its coverage (alpha) blurred by a blur radius in pixels (a Gaussian of
// sigma radius / 2) and tinted, premultiplied, the size of `drawing`. Leave room around the drawing for the spread.
QImage blurredCoverage(const QImage& drawing, double blurRadius, const QColor& tint);

enum class Interpolation { smooth, nearest };

// A transparent layer bitmap drawn in bottom-left coordinates: (0, 0) is the lower-left corner, y grows upwards,
// one unit per pixel. painter() is set up in those coordinates (antialiased) for rectangles, paths, gradients and
// clips; text and images go through drawLine() and drawImage(), which keep them upright. finish() hands the layer
// over as a Format_ARGB32_Premultiplied QImage, top row first, for the image engine to wrap.
class LayerCanvas {
 public:
  LayerCanvas(int width, int height);
  ~LayerCanvas();
  LayerCanvas(const LayerCanvas&) = delete;
  LayerCanvas& operator=(const LayerCanvas&) = delete;

  // The size of a layer asked for as w x h: each side rounded half away from zero, at least 1.
  static QSize layerSize(double width, double height);

  // False when the bitmap could not be allocated; drawing then does nothing and finish() is a null image.
  bool isValid() const { return painter_ != nullptr; }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }

  QPainter& painter() { return *painter_; }
  // The layer's premultiplied ARGB32 pixels, top row first, stride() bytes apart, for a drawing step that lays its
  // pixels itself between painter calls (as the glyph blits do); null when the canvas is not valid.
  std::uint8_t* pixels() { return bits_; }
  qsizetype stride() const { return stride_; }

  // Draws the line with its baseline origin at `origin` in the current coordinates. Only glyphs whose ink can fall
  // on the canvas are drawn, so the cost follows what shows, not the line's length. Repeated glyphs come from the
  // glyph-image cache when the coordinates are an unrotated, unscaled translation and nothing clips.
  void drawLine(const TextLine& line, QPointF origin, const TextStyle& style);

  // Draws `image` (top row first) upright into `target`, enlarged or reduced to fill it.
  void drawImage(const QImage& image, const LineBounds& target, Interpolation interpolation);

  // Runs `draw` on a canvas in the same coordinates, then lays the drawing's shadow and the drawing itself onto
  // this canvas. `bounds` (current coordinates) must hold everything `draw` puts down.
  void drawWithShadow(const Shadow& shadow, const LineBounds& bounds, const std::function<void(LayerCanvas&)>& draw);

  // Ends drawing and returns the layer.
  QImage finish();

 private:
  LayerCanvas(QSize size, const QTransform& userToDevice);
  void begin(const QTransform& userToDevice);
  void drawMask(const GlyphMask& mask, long long baseX, long long baseY, QRgb color);
  void drawColourImage(const ColourGlyph& glyph, long long baseX, long long baseY);
  void drawGlyphAsPath(const TextLine& line, const GlyphRun& run, std::size_t index, QPointF origin,
                       const TextStyle& style);
  void drawColourGlyphScaled(const TextLine& line, const GlyphRun& run, std::size_t index, QPointF origin);
  bool masksUsable() const;

  QImage image_;
  std::unique_ptr<QPainter> painter_;
  std::uint8_t* bits_ = nullptr;
  qsizetype stride_ = 0;
};

}  // namespace vidlark::text
