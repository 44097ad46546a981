/*
 * Holds a layer's raster canvas: a premultiplied ARGB image and a QPainter whose transform maps
 * y-up user coordinates to device rows. When the transform is only the plain y flip with a
 * translation, and there is no clip, opacity or other composition mode, text lines are drawn from
 * the thread's GlyphCache masks and colour images, blended straight into the image bits. In every
 * other case each glyph goes through the painter as a scaled path or a glyph run. Shadows render
 * into a second canvas over the affected region, blur its alpha and composite the shade under the
 * drawing. After finish(), drawing calls do nothing.
 */
#include "platform/text/LayerCanvas.h"

#include <QGlyphRun>
#include <QRawFont>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "platform/text/GlyphCache.h"

namespace vidlark::text {

namespace {

int roundHalfAway(double value) {
  // lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  return static_cast<int>(std::lround(value));
}

// Qt's rectangle of device pixels touched by a y-up box under `transform`.
QRect deviceRect(const QTransform& transform, const LineBounds& bounds) {
  QRectF mapped = transform.mapRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height));
  int x0 = static_cast<int>(std::floor(mapped.left()));
  int y0 = static_cast<int>(std::floor(mapped.top()));
  int x1 = static_cast<int>(std::ceil(mapped.right()));
  int y1 = static_cast<int>(std::ceil(mapped.bottom()));
  // QRect corners are inclusive, hence the -1. Example: a mapped span from 2.3 to 5.1 gives x0 2
  // and x1 6, covering columns 2 to 5.
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

}  // namespace

LayerCanvas::LayerCanvas(int width, int height)
    : LayerCanvas(QSize(std::max(1, width), std::max(1, height)), QTransform(1, 0, 0, -1, 0, std::max(1, height))) {}

LayerCanvas::LayerCanvas(QSize size, const QTransform& userToDevice)
    : image_(size, QImage::Format_ARGB32_Premultiplied) {
  begin(userToDevice);
}

LayerCanvas::~LayerCanvas() {
  // Ends painting when finish() was never called, before the image is destroyed.
  if (painter_) {
    painter_->end();
  }
}

void LayerCanvas::begin(const QTransform& userToDevice) {
  // A null image means allocation failed. No painter is created, so every drawing call returns
  // early.
  if (image_.isNull()) {
    return;
  }
  // The premultiplied buffer starts out uninitialised, so it is cleared before anything blends
  // onto it.
  image_.fill(Qt::transparent);
  // Taken before painting starts so that the glyph blits and the painter write the same buffer.
  bits_ = image_.bits();
  stride_ = image_.bytesPerLine();
  painter_ = std::make_unique<QPainter>();
  // If the painter cannot begin, painter_ is reset and the canvas behaves as if it had finished.
  if (!painter_->begin(&image_)) {
    painter_.reset();
    return;
  }
  painter_->setRenderHint(QPainter::Antialiasing);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  painter_->setTransform(userToDevice);
}

QSize LayerCanvas::layerSize(double width, double height) {
  // Examples: NaN or 0.4 gives 1, 99.5 gives 100, and 1e9 is capped at 65536.
  auto side = [](double value) {
    if (!std::isfinite(value) || value < 1) {
      return 1;
    }
    return std::max(1, roundHalfAway(std::min(value, 65536.0)));
  };
  return QSize(side(width), side(height));
}

QImage LayerCanvas::finish() {
  if (!painter_) {
    return QImage();
  }
  painter_->end();
  painter_.reset();
  // bits_ is cleared because the image returned here shares its buffer, and no more direct blits
  // may touch it.
  bits_ = nullptr;
  return image_;
}

bool LayerCanvas::masksUsable() const {
  QTransform t = painter_->combinedTransform();
  // m11 == 1 and m22 == -1 allow only a translation plus the default flip. The masks are rendered
  // at the font's pixel size with no further scaling, so any scale, rotation, clip or opacity must
  // fall back to the painter.
  return !painter_->hasClipping() && t.type() <= QTransform::TxScale && t.m11() == 1 && t.m22() == -1 &&
         painter_->opacity() == 1 && painter_->compositionMode() == QPainter::CompositionMode_SourceOver;
}

void LayerCanvas::drawLine(const TextLine& line, QPointF origin, const TextStyle& style) {
  if (!painter_ || line.isEmpty()) {
    return;
  }
  if (style.shadow) {
    LineBounds ink = line.opticalBounds();
    if (!ink.isEmpty()) {
      // The stroke width is added to a 2-pixel pad, because a stroke reaches past the ink. The
      // same line is then drawn again without its shadow into the shadow's canvas.
      double pad = 2 + (style.stroke ? style.stroke->width : 0);
      LineBounds bounds{origin.x() + ink.x - pad, origin.y() + ink.y - pad, ink.width + 2 * pad, ink.height + 2 * pad};
      TextStyle inner = style;
      inner.shadow.reset();
      drawWithShadow(*style.shadow, bounds, [&](LayerCanvas& canvas) { canvas.drawLine(line, origin, inner); });
      return;
    }
  }
  const QTransform t = painter_->combinedTransform();
  // The part of the line that can show: the canvas's columns in line coordinates, widened by a stroke.
  double left = -1e300, right = 1e300;
  if (t.type() <= QTransform::TxScale && t.m11() != 0) {
    // Inverts the x mapping, user x = (device x - dx) / m11. Example: m11 1, dx -30, width 200
    // gives 30 to 230, which is then shifted by the origin. Under a rotation or skew the range
    // stays unbounded.
    double a = (0 - t.dx()) / t.m11(), b = (image_.width() - t.dx()) / t.m11();
    double spread = style.stroke ? style.stroke->width : 0;
    left = std::min(a, b) - origin.x() - spread;
    right = std::max(a, b) - origin.x() + spread;
  }
  // A stroke needs the painter, so it turns off the masks.
  const bool masks = !style.stroke && masksUsable();
  const QRgb fill = style.fill.rgba();
  const auto [first, last] = line.glyphsReaching(left, right);
  GlyphCache& cache = GlyphCache::forThisThread();
  for (const PlacedGlyph* placed = first; placed != last; ++placed) {
    const GlyphRun& run = line.runs()[placed->run];
    const Face& face = *run.face;
    const std::size_t i = placed->index;
    if (!masks) {
      if (face.colour) {
        drawColourGlyphScaled(line, run, i, origin);
      } else {
        drawGlyphAsPath(line, run, i, origin, style);
      }
      continue;
    }
    QPointF device = t.map(QPointF(origin.x() + run.x[i], origin.y() + run.y[i]));
    // Positions beyond a million pixels are skipped so that the quarter-pixel arithmetic below
    // stays in range.
    if (!std::isfinite(device.x()) || !std::isfinite(device.y()) || std::abs(device.x()) > 1e6 ||
        std::abs(device.y()) > 1e6) {
      continue;
    }
    long long qx = std::llround(device.x() * 4);
    long long qy = std::llround(device.y() * 4);
    // Rounds down to the pixel and keeps the quarter remainder. Example: device x 10.6 gives qx
    // 42, base 10, phase 2; device x -0.3 gives qx -1, base -1, phase 3.
    long long baseX = qx >= 0 ? qx / 4 : -((-qx + 3) / 4);
    long long baseY = qy >= 0 ? qy / 4 : -((-qy + 3) / 4);
    int phaseX = static_cast<int>(qx - baseX * 4), phaseY = static_cast<int>(qy - baseY * 4);
    if (face.colour) {
      drawColourImage(cache.colourGlyph(face, line.font().pixelSize(), run.glyphs[i], phaseX, phaseY), baseX, baseY);
    } else if (qAlpha(fill) != 0) {
      drawMask(cache.mask(face, line.font().pixelSize(), run.glyphs[i], phaseX, phaseY), baseX, baseY, fill);
    }
  }
}

void LayerCanvas::drawMask(const GlyphMask& mask, long long baseX, long long baseY, QRgb rgba) {
  int ca = qAlpha(rgba);
  int cr = qRed(rgba), cg = qGreen(rgba), cb = qBlue(rgba);
  int width = image_.width(), height = image_.height();
  long long left = baseX + mask.x, top = baseY + mask.y;
  for (int row = 0; row < mask.height; ++row) {
    long long y = top + row;
    if (y < 0 || y >= height) {
      continue;
    }
    auto dst = reinterpret_cast<QRgb*>(bits_ + y * stride_);
    const std::uint8_t* coverage = mask.alpha.data() + static_cast<std::size_t>(row) * mask.width;
    int from = static_cast<int>(std::max<long long>(0, -left));
    // from and to clip the columns to the image, the same way the row test clips the rows.
    int to = static_cast<int>(std::min<long long>(mask.width, width - left));
    for (int column = from; column < to; ++column) {
      // The coverage is scaled by the fill's alpha. Multiplying the straight colour by a makes it
      // premultiplied, and the destination keeps 255 - a of itself. Example: full coverage with
      // fill alpha 128 gives a = 128.
      int a = (coverage[column] * ca + 127) / 255;
      if (a == 0) {
        continue;
      }
      QRgb& pixel = dst[left + column];
      int keep = 255 - a;
      pixel = qRgba((cr * a + qRed(pixel) * keep + 127) / 255, (cg * a + qGreen(pixel) * keep + 127) / 255,
                    (cb * a + qBlue(pixel) * keep + 127) / 255, (255 * a + qAlpha(pixel) * keep + 127) / 255);
    }
  }
}

void LayerCanvas::drawColourImage(const ColourGlyph& glyph, long long baseX, long long baseY) {
  if (glyph.image.isNull()) {
    return;
  }
  int width = image_.width(), height = image_.height();
  long long left = baseX + glyph.x, top = baseY + glyph.y;
  for (int row = 0; row < glyph.image.height(); ++row) {
    long long y = top + row;
    if (y < 0 || y >= height) {
      continue;
    }
    auto dst = reinterpret_cast<QRgb*>(bits_ + y * stride_);
    auto src = reinterpret_cast<const QRgb*>(glyph.image.constScanLine(row));
    int from = static_cast<int>(std::max<long long>(0, -left));
    int to = static_cast<int>(std::min<long long>(glyph.image.width(), width - left));
    for (int column = from; column < to; ++column) {
      QRgb s = src[column];
      int sa = qAlpha(s);
      if (sa == 0) {
        continue;
      }
      QRgb& pixel = dst[left + column];
      int keep = 255 - sa;
      // Premultiplied source over.
      pixel = qRgba(qRed(s) + (qRed(pixel) * keep + 127) / 255, qGreen(s) + (qGreen(pixel) * keep + 127) / 255,
                    qBlue(s) + (qBlue(pixel) * keep + 127) / 255, sa + (qAlpha(pixel) * keep + 127) / 255);
    }
  }
}

void LayerCanvas::drawGlyphAsPath(const TextLine& line, const GlyphRun& run, std::size_t index, QPointF origin,
                                  const TextStyle& style) {
  const GlyphOutline& outline = GlyphCache::forThisThread().outline(*run.face, run.glyphs[index]);
  if (outline.path.isEmpty()) {
    return;
  }
  double scale = line.font().scale(*run.face);
  painter_->save();
  painter_->translate(origin);
  // The flip undoes the canvas's y-up transform, so outlines (y down) stand upright. The glyph
  // position therefore has its y negated.
  painter_->scale(1, -1);
  QPainterPath path = QTransform(scale, 0, 0, scale, run.x[index], -run.y[index]).map(outline.path);
  painter_->fillPath(path, style.fill);
  // The stroke is centred on the outline and drawn over the fill, so half its width lies outside
  // the glyph.
  if (style.stroke) {
    painter_->strokePath(path,
                         QPen(style.stroke->color, style.stroke->width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  }
  painter_->restore();
}

void LayerCanvas::drawColourGlyphScaled(const TextLine& line, const GlyphRun& run, std::size_t index, QPointF origin) {
  QRawFont sized = run.face->raw;
  // Colour glyphs are rendered at a fixed reference size and scaled by the painter. Example: a
  // 24-pixel font scales by 0.24, with y negated to undo the flip.
  sized.setPixelSize(kColourReferenceSize);
  QGlyphRun glyph;
  glyph.setRawFont(sized);
  glyph.setGlyphIndexes({run.glyphs[index]});
  glyph.setPositions({QPointF(0, 0)});
  double scale = line.font().pixelSize() / kColourReferenceSize;
  painter_->save();
  painter_->translate(origin.x() + run.x[index], origin.y() + run.y[index]);
  painter_->scale(scale, -scale);
  painter_->drawGlyphRun(QPointF(0, 0), glyph);
  painter_->restore();
}

void LayerCanvas::drawImage(const QImage& image, const LineBounds& target, Interpolation interpolation) {
  if (!painter_ || image.isNull() || target.isEmpty()) {
    return;
  }
  painter_->save();
  // Moving to the top edge of the y-up box and flipping puts the image's first row at the top, so
  // the image is not upside down.
  painter_->translate(target.x, target.maxY());
  painter_->scale(1, -1);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, interpolation == Interpolation::smooth);
  painter_->drawImage(QRectF(0, 0, target.width, target.height), image);
  painter_->restore();
}

QImage blurredCoverage(const QImage& drawing, double blurRadius, const QColor& tint) {
  if (drawing.isNull()) {
    return {};
  }
  // Images in other formats are converted, because the loops below read premultiplied ARGB pixels.
  const QImage source = drawing.format() == QImage::Format_ARGB32_Premultiplied
                            ? drawing
                            : drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A blur radius b spreads like a Gaussian of sigma b / 2, the usual reading of a blur radius.
  const double sigma = std::max(0.0, blurRadius) / 2;
  cv::Mat coverage(source.height(), source.width(), CV_8UC1);
  for (int y = 0; y < source.height(); ++y) {
    auto line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto out = coverage.ptr<std::uint8_t>(y);
    for (int x = 0; x < source.width(); ++x) {
      out[x] = static_cast<std::uint8_t>(qAlpha(line[x]));
    }
  }
  if (sigma > 0.05) {
    cv::GaussianBlur(coverage, coverage, cv::Size(0, 0), sigma, sigma, cv::BORDER_CONSTANT);
  }
  const QRgb rgba = tint.rgba();
  const int sa = qAlpha(rgba);
  QImage shade(source.size(), QImage::Format_ARGB32_Premultiplied);
  if (shade.isNull()) {
    return shade;
  }
  // Carries the drawing's device pixel ratio over, so the shade is placed at the same scale.
  shade.setDevicePixelRatio(drawing.devicePixelRatio());
  for (int y = 0; y < shade.height(); ++y) {
    auto out = reinterpret_cast<QRgb*>(shade.scanLine(y));
    auto in = coverage.ptr<std::uint8_t>(y);
    for (int x = 0; x < shade.width(); ++x) {
      // The tint's alpha scales the blurred coverage. Example: coverage 200 with tint alpha 128
      // gives a = 100, and the RGB channels are premultiplied by a.
      int a = (in[x] * sa + 127) / 255;
      out[x] = qRgba((qRed(rgba) * a + 127) / 255, (qGreen(rgba) * a + 127) / 255, (qBlue(rgba) * a + 127) / 255, a);
    }
  }
  return shade;
}

void LayerCanvas::drawWithShadow(const Shadow& shadow, const LineBounds& bounds,
                                 const std::function<void(LayerCanvas&)>& draw) {
  if (!painter_ || bounds.isEmpty()) {
    return;
  }
  // A shadow blur radius b spreads like a Gaussian of sigma b / 2, the usual reading of a blur radius.
  double sigma = std::max(0.0, shadow.blur) / 2;
  // Example: blur 6 gives sigma 3 and a margin of 11 pixels around the content.
  int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
  QTransform t = painter_->combinedTransform();
  // Device offset: y-up dy moves the shadow down the rows when negative.
  QPointF offset(shadow.dx, -shadow.dy);
  // The region may reach past the canvas by the margin plus the offset, so that content just
  // outside the canvas can still cast a shadow into it.
  int reach = margin + static_cast<int>(std::ceil(std::abs(offset.x()) + std::abs(offset.y())));
  QRect region = deviceRect(t, bounds).adjusted(-margin, -margin, margin, margin);
  region &= image_.rect().adjusted(-reach, -reach, reach, reach);
  if (region.isEmpty()) {
    return;
  }
  // The sub-canvas shares the current transform, shifted so that the region's corner is its pixel
  // (0, 0). The same user coordinates therefore land in the same place.
  LayerCanvas content(region.size(), t * QTransform::fromTranslate(-region.x(), -region.y()));
  if (!content.isValid()) {
    return;
  }
  draw(content);
  QImage drawing = content.finish();

  const QImage shade = blurredCoverage(drawing, shadow.blur, shadow.color);
  const int sa = shadow.color.alpha();
  painter_->save();
  // The region and the offset are in device pixels, so the painter's user transform must not apply
  // to them.
  painter_->resetTransform();
  if (!shade.isNull() && sa > 0) {
    // A whole-pixel offset is drawn without smoothing, so the shade is not resampled.
    bool whole = offset.x() == std::round(offset.x()) && offset.y() == std::round(offset.y());
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, !whole);
    painter_->drawImage(QPointF(region.x() + offset.x(), region.y() + offset.y()), shade);
  }
  // The drawing goes on top of the shade, at the region's unshifted position.
  painter_->drawImage(region.topLeft(), drawing);
  painter_->restore();
}

}  // namespace vidlark::text
