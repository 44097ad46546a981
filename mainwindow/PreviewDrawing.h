#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QTransform>

#include <utility>
#include <vector>

#include "mainwindow/ImitationFormulas.h"

namespace vidlark::mainwindow {

// The drawing steps the effect imitations of the preview are made of, beside the colour chain
// (PreviewColorMatrix). Pictures are Format_ARGB32_Premultiplied, top row first, one pixel per point; coordinates
// have their origin top-left and y downwards.

// How a layer is laid onto what lies beneath it.
enum class PreviewBlend { normal, screen, colorDodge, overlay };

QPainter::CompositionMode compositionMode(PreviewBlend blend);

// The named colours of the imitations (sRGB, opacity 1).
enum class PreviewColor { red, orange, yellow, green, cyan, blue };
QColor previewColor(PreviewColor color, double opacity = 1);
// An sRGB colour from components in [0, 1].
QColor previewRgb(double r, double g, double b, double opacity = 1);

// Points of the unit square of a frame, as a linear gradient's ends.
enum class UnitPoint { bottom, top, bottomLeading, topTrailing };
QPointF unitPointIn(UnitPoint point, QSizeF size);

// A transparent picture of `size`; null when the size is empty.
QImage transparentPicture(QSize size);

// A blurred copy: Gaussian of standard deviation `radius`, edges not treated as opaque (outside is transparent, so
// the picture fades at its rim and spreads beyond it). The copy is `margin` pixels larger on every side than the
// source, margin = ceil(3 * radius); `origin` is where its top-left corner stands relative to the source's.
struct BlurredPicture {
  QImage image;
  QPoint origin;
};
BlurredPicture blurredPicture(const QImage& picture, double radius);
// The same blur kept to the source's own frame.
QImage blurredInFrame(const QImage& picture, double radius);

// The blur of `layer` (the same Gaussian, outside transparent) into `target` of the layer's size, which is reused
// when it already has that size and nobody else holds it: for a layer drawn with a margin of its own at every tick,
// without a fresh frame each time.
void blurInto(QImage& target, const QImage& layer, double radius);

// `image` of `size` to draw into again: kept when it has that size and nobody else holds it, made afresh otherwise
// (contents undefined either way).
void reusePicture(QImage& image, QSize size);

// `picture` resized to `size` (area averaging when it shrinks, bilinear when it grows).
QImage resizedPicture(const QImage& picture, QSize size);

// `picture` at half its size, each pixel the mean of a 2 x 2 block (a missing last row or column counts as
// transparent), so that pixel i of the half covers pixels 2i and 2i + 1 of the picture exactly.
QImage halvedPicture(const QImage& picture);

// Screens `layer` (the same size) onto `target` channel by channel on premultiplied values:
// d' = s + d - s * d, alpha included. The result does not depend on the order of several screened layers.
void screenInPlace(QImage& target, const QImage& layer);
// The same with `layer` first mapped by `transform` (bilinear, transparent where nothing maps), in one pass: as
// screening transformedPicture(layer, transform, target.size()).
void screenInPlace(QImage& target, const QImage& layer, const QTransform& transform);

// Lays `layer` onto `target` with its top-left corner at `topLeft`, by `blend` at `opacity`.
void composite(QImage& target, const QImage& layer, QPointF topLeft, PreviewBlend blend = PreviewBlend::normal,
               double opacity = 1);

// The affine map of the preview's geometry steps about the frame's centre, applied in this order: rotation by
// `degrees`, then the move (dx right, dy down), then scale `k` about the centre.
QTransform aboutCentre(QSizeF size, double degrees, QPointF offset, double scale);

// A rotation by `degrees` about the vertical axis through the frame's centre, seen in perspective from a distance
// of max(width, height) / perspective in front of the picture plane.
QTransform yAxisRotation(QSizeF size, double degrees, double perspective);

// `picture` mapped by `transform` (bilinear, transparent where nothing maps) into a frame of `size`.
QImage transformedPicture(const QImage& picture, const QTransform& transform, QSize size);

// The same drawn into `target`, which is reused when it already has `size` and nobody else holds it (a new
// picture otherwise), so that a display-rate drawing does not fault in a fresh frame at every tick.
void transformPictureInto(QImage& target, const QImage& picture, const QTransform& transform, QSize size);

// A vignette layer: clear inside radius r0 around the centre, black at opacity `opacity` outside r1, a radial
// gradient between.
QImage vignetteLayer(QSize size, double opacity, double r0, double r1);

// A layer filled with a linear gradient from `start` to `end` with the colours as evenly spread stops.
QImage linearGradientLayer(QSize size, UnitPoint start, UnitPoint end, const std::vector<QColor>& colors);

// A filled disc of `radius` in `color`, softened by a blur of `blur`; its centre is `centre` within the sprite.
struct Sprite {
  QImage image;
  QPointF centre;
};
Sprite discSprite(double radius, QColor color, double blur);

// Draws `sprite` centred at `at` (rounded to whole pixels) at `opacity`.
void drawSprite(QPainter& painter, const Sprite& sprite, QPointF at, double opacity);

// Fills each band with black at its opacity (antialiased, so fractional heights blend).
void drawBands(QPainter& painter, const std::vector<PreviewBand>& bands);

// Draws sprite i centred on particle i, at the particle's opacity.
void drawSprites(QPainter& painter, const std::vector<PreviewParticle>& particles, const std::vector<Sprite>& sprites);

}  // namespace vidlark::mainwindow
