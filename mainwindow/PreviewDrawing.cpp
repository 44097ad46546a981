/*
 * Implements the preview's drawing steps on premultiplied ARGB32 pictures, using QPainter for
 * gradients, discs and compositing and OpenCV for blur, resizing and perspective warps. OpenCV
 * works on cv::Mat headers that wrap QImage buffers without copying, so each output QImage is
 * allocated, or reused through reusePicture, before OpenCV writes into it. Transforms try warpInto
 * first and fall back to OpenCV or transformedPicture when it returns false.
 */
#include "mainwindow/PreviewDrawing.h"

#include "mainwindow/PreviewWarp.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace vidlark::mainwindow {

namespace {

// A four-channel 8-bit header over the image's own pixels with its stride, so writes through the
// Mat change the QImage; the image must already be 32-bit and must outlive the Mat.
cv::Mat wrap(QImage& image) {
  return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), static_cast<std::size_t>(image.bytesPerLine()));
}

// For reading only: constBits does not detach, so writing through this Mat would alter every
// QImage sharing the buffer.
cv::Mat wrap(const QImage& image) {
  return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                 static_cast<std::size_t>(image.bytesPerLine()));
}

// Returns the image itself when it is already premultiplied, which avoids a conversion copy.
QImage premultiplied(const QImage& image) {
  return image.format() == QImage::Format_ARGB32_Premultiplied
             ? image
             : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QPainter::CompositionMode compositionMode(PreviewBlend blend) {
  switch (blend) {
    case PreviewBlend::normal:
      return QPainter::CompositionMode_SourceOver;
    case PreviewBlend::screen:
      return QPainter::CompositionMode_Screen;
    case PreviewBlend::colorDodge:
      return QPainter::CompositionMode_ColorDodge;
    case PreviewBlend::overlay:
      return QPainter::CompositionMode_Overlay;
  }
  return QPainter::CompositionMode_SourceOver;
}

QColor previewColor(PreviewColor color, double opacity) {
  switch (color) {
    case PreviewColor::red:
      return previewRgb(1.0, 0.23, 0.19, opacity);
    case PreviewColor::orange:
      return previewRgb(1.0, 0.58, 0.0, opacity);
    case PreviewColor::yellow:
      return previewRgb(1.0, 0.8, 0.0, opacity);
    case PreviewColor::green:
      return previewRgb(0.2, 0.78, 0.35, opacity);
    case PreviewColor::cyan:
      return previewRgb(0.2, 0.78, 0.95, opacity);
    case PreviewColor::blue:
      return previewRgb(0.0, 0.48, 1.0, opacity);
  }
  return previewRgb(0, 0, 0, opacity);
}

QColor previewRgb(double r, double g, double b, double opacity) {
  // Components and opacity are clamped to [0, 1] before QColor::fromRgbF, so 1.2 gives full
  // intensity and -0.1 gives zero.
  const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(unit(r)), static_cast<float>(unit(g)), static_cast<float>(unit(b)),
                          static_cast<float>(unit(opacity)));
}

// Points lie on the frame's pixel extent, with leading taken as the left side: bottom is (W/2, H)
// and topTrailing is (W, 0).
QPointF unitPointIn(UnitPoint point, QSizeF size) {
  switch (point) {
    case UnitPoint::bottom:
      return {0.5 * size.width(), size.height()};
    case UnitPoint::top:
      return {0.5 * size.width(), 0};
    case UnitPoint::bottomLeading:
      return {0, size.height()};
    case UnitPoint::topTrailing:
      return {size.width(), 0};
  }
  return {};
}

QImage transparentPicture(QSize size) {
  if (size.isEmpty()) {
    return QImage();
  }
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // The fill is needed because QImage's constructor leaves the pixels uninitialised.
  image.fill(Qt::transparent);
  return image;
}

BlurredPicture blurredPicture(const QImage& picture, double radius) {
  if (picture.isNull()) {
    return {};
  }
  const QImage source = premultiplied(picture);
  // The negated comparison sends NaN radii down the unblurred path as well; that path still
  // returns a deep copy with origin (0, 0) and no margin.
  if (!(radius > 0.05)) {
    return {source.copy(), QPoint(0, 0)};
  }
  // Three standard deviations hold nearly all of the Gaussian's spread. For example, radius 4
  // gives margin 12, so a 100 x 80 picture becomes 124 x 104 with origin (-12, -12).
  const int margin = static_cast<int>(std::ceil(3 * radius));
  QImage out(source.width() + 2 * margin, source.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) {
    return {};
  }
  cv::Mat dst = wrap(out);
  // Because dst already has the right size and type, copyMakeBorder writes straight into out's
  // buffer. The blur then runs in place with a zero border, so pixels beyond the margin count as
  // transparent.
  cv::copyMakeBorder(wrap(source), dst, margin, margin, margin, margin, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  cv::GaussianBlur(dst, dst, cv::Size(0, 0), radius, radius, cv::BORDER_CONSTANT);
  return {out, QPoint(-margin, -margin)};
}

void reusePicture(QImage& image, QSize size) {
  // Size, format and sole ownership must all match before the buffer is kept. isDetached rules out
  // a buffer shared with another QImage, so the later writes go into this picture alone.
  if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied || !image.isDetached()) {
    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  }
}

void blurInto(QImage& target, const QImage& layer, double radius) {
  if (layer.isNull()) {
    target = QImage();
    return;
  }
  const QImage source = premultiplied(layer);
  reusePicture(target, source.size());
  if (target.isNull()) {
    return;
  }
  cv::Mat dst = wrap(target);
  // Small or NaN radii copy the layer unblurred. Unlike blurredPicture there is no margin here, so
  // a real blur is cut off at the frame edge.
  if (!(radius > 0.05)) {
    wrap(source).copyTo(dst);
    return;
  }
  cv::GaussianBlur(wrap(source), dst, cv::Size(0, 0), radius, radius, cv::BORDER_CONSTANT);
}

QImage blurredInFrame(const QImage& picture, double radius) {
  const BlurredPicture blurred = blurredPicture(picture, radius);
  if (blurred.image.isNull()) {
    return QImage();
  }
  // Crops the margin off again by starting at -origin, for example (12, 12), and spanning the
  // original size; with no blur the origin is zero and the crop covers the whole copy.
  return blurred.image.copy(-blurred.origin.x(), -blurred.origin.y(), picture.width(), picture.height());
}

QImage resizedPicture(const QImage& picture, QSize size) {
  if (picture.isNull() || size.isEmpty()) {
    return QImage();
  }
  const QImage source = premultiplied(picture);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) {
    return out;
  }
  cv::Mat dst = wrap(out);
  // INTER_AREA is used only when both sides shrink; a mixed resize, with one side smaller and one
  // larger, uses bilinear.
  const bool shrinks = size.width() < source.width() && size.height() < source.height();
  cv::resize(wrap(source), dst, dst.size(), 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
  return out;
}

QImage halvedPicture(const QImage& picture) {
  if (picture.isNull()) {
    return QImage();
  }
  const QImage source = premultiplied(picture);
  // An odd side gets one transparent row or column: 101 x 80 pads to 102 x 80 and halves to 51 x
  // 40, and INTER_AREA at exactly half averages each 2 x 2 block.
  const int padRight = source.width() % 2, padBottom = source.height() % 2;
  QImage out((source.width() + padRight) / 2, (source.height() + padBottom) / 2, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) {
    return out;
  }
  cv::Mat even;
  cv::copyMakeBorder(wrap(source), even, 0, padBottom, 0, padRight, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  cv::Mat dst = wrap(out);
  cv::resize(even, dst, dst.size(), 0, 0, cv::INTER_AREA);
  return out;
}

void screenInPlace(QImage& target, const QImage& layer) {
  // Does nothing unless the layer already has the target's size and is premultiplied; the layer is
  // not converted here.
  if (target.isNull() || layer.size() != target.size() || layer.format() != QImage::Format_ARGB32_Premultiplied) {
    return;
  }
  target = premultiplied(target);
  const int bytes = target.width() * 4;
  for (int y = 0; y < target.height(); ++y) {
    std::uint8_t* d = target.scanLine(y);
    const std::uint8_t* s = layer.constScanLine(y);
    for (int i = 0; i < bytes; ++i) {
      // Computes d * s / 255 with rounding, without a division. For d = s = 128: 16384 + 128 =
      // 16512, adding its >> 8 (64) gives 16576, and >> 8 gives 64, so d' = 128 + 128 - 64 = 192.
      const unsigned product = static_cast<unsigned>(d[i]) * s[i] + 128;
      d[i] = static_cast<std::uint8_t>(d[i] + s[i] - ((product + (product >> 8)) >> 8));
    }
  }
}

void screenInPlace(QImage& target, const QImage& layer, const QTransform& transform) {
  if (target.isNull() || layer.isNull()) {
    return;
  }
  target = premultiplied(target);
  // The half-pixel shifts move between pixel-centre and continuous coordinates, as in
  // transformPictureInto; warpInto is given the inverse, which maps target pixels back to layer
  // pixels.
  const QTransform map = QTransform::fromTranslate(0.5, 0.5) * transform * QTransform::fromTranslate(-0.5, -0.5);
  bool invertible = false;
  const QTransform inverse = map.inverted(&invertible);
  // When the map is singular or warpInto returns false, the layer is transformed into a full-size
  // picture and screened with the plain overload. A singular map gives a transparent picture,
  // which leaves target unchanged.
  if (!invertible || !warpInto(target, premultiplied(layer), inverse, WarpBlend::screen)) {
    screenInPlace(target, transformedPicture(layer, transform, target.size()));
  }
}

void composite(QImage& target, const QImage& layer, QPointF topLeft, PreviewBlend blend, double opacity) {
  // !(opacity > 0) also rejects NaN, and opacities above 1 are capped.
  if (target.isNull() || layer.isNull() || !(opacity > 0)) {
    return;
  }
  QPainter painter(&target);
  painter.setCompositionMode(compositionMode(blend));
  painter.setOpacity(std::min(opacity, 1.0));
  painter.drawImage(topLeft, layer);
}

QTransform aboutCentre(QSizeF size, double degrees, QPointF offset, double scale) {
  // Rotation and scale are each wrapped in translations to and from the centre, so they keep the
  // centre fixed and only the offset moves it.
  const double cx = 0.5 * size.width(), cy = 0.5 * size.height();
  QTransform rotate;
  rotate.translate(cx, cy);
  rotate.rotate(degrees);
  rotate.translate(-cx, -cy);
  QTransform zoom;
  zoom.translate(cx, cy);
  zoom.scale(scale, scale);
  zoom.translate(-cx, -cy);
  // Row-vector convention: the left factor applies first.
  return rotate * QTransform::fromTranslate(offset.x(), offset.y()) * zoom;
}

QTransform yAxisRotation(QSizeF size, double degrees, double perspective) {
  const double cx = 0.5 * size.width(), cy = 0.5 * size.height();
  // A zero or negative perspective becomes 1e-6, which gives a very large distance instead of a
  // division by zero; 1280 x 720 at perspective 0.5 gives distance 2560.
  const double distance = std::max(size.width(), size.height()) / std::max(perspective, 1e-6);
  const double rad = degrees * std::numbers::pi / 180;
  // x' = x cos a and depth x sin a, divided by (distance + depth) / distance; y only by the divide.
  const QTransform rotation(std::cos(rad), 0, std::sin(rad) / distance, 0, 1, 0, 0, 0, 1);
  return QTransform::fromTranslate(-cx, -cy) * rotation * QTransform::fromTranslate(cx, cy);
}

QImage transformedPicture(const QImage& picture, const QTransform& transform, QSize size) {
  QImage out;
  transformPictureInto(out, picture, transform, size);
  return out;
}

void transformPictureInto(QImage& target, const QImage& picture, const QTransform& transform, QSize size) {
  // A null picture or an empty size sets target to null rather than leaving stale pixels in it.
  if (picture.isNull() || size.isEmpty()) {
    target = QImage();
    return;
  }
  reusePicture(target, size);
  if (target.isNull()) {
    return;
  }
  const QImage source = premultiplied(picture);
  // The transform works on continuous coordinates (pixel i covers [i, i + 1]); the warps put pixel centres on
  // whole numbers, hence the half-pixel shifts on both sides.
  const QTransform map = QTransform::fromTranslate(0.5, 0.5) * transform * QTransform::fromTranslate(-0.5, -0.5);
  bool invertible = false;
  const QTransform inverse = map.inverted(&invertible);
  // A singular map, such as one with scale 0, leaves a transparent frame; the fill is needed
  // because reusePicture's contents are undefined.
  if (!invertible) {
    target.fill(Qt::transparent);
    return;
  }
  if (warpInto(target, source, inverse, WarpBlend::replace)) {
    return;
  }
  cv::Mat dst = wrap(target);
  // QTransform stores the transpose of OpenCV's column-vector matrix, hence m11, m21 and dx in the
  // first row. The forward map is passed without WARP_INVERSE_MAP, so warpPerspective inverts it
  // itself.
  const cv::Matx33d m(map.m11(), map.m21(), map.dx(), map.m12(), map.m22(), map.dy(), map.m13(), map.m23(), map.m33());
  cv::warpPerspective(wrap(source), dst, m, dst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
}

QImage vignetteLayer(QSize size, double opacity, double r0, double r1) {
  QImage layer = transparentPicture(size);
  if (layer.isNull()) {
    return layer;
  }
  r0 = std::max(0.0, r0);
  // r1 stays at least 1e-3 beyond r0, so the stop r0 / r1 is defined and below 1; r0 = 200 and r1
  // = 400 put the clear stop at 0.5.
  r1 = std::max(r0 + 1e-3, r1);
  QRadialGradient gradient(QPointF(0.5 * size.width(), 0.5 * size.height()), r1);
  gradient.setColorAt(r0 / r1, QColor(0, 0, 0, 0));
  gradient.setColorAt(1, previewRgb(0, 0, 0, opacity));
  // Pad spread keeps the outer black beyond r1, so the corners take the full opacity.
  gradient.setSpread(QGradient::PadSpread);
  QPainter painter(&layer);
  painter.fillRect(layer.rect(), gradient);
  return layer;
}

QImage linearGradientLayer(QSize size, UnitPoint start, UnitPoint end, const std::vector<QColor>& colors) {
  QImage layer = transparentPicture(size);
  if (layer.isNull() || colors.empty()) {
    return layer;
  }
  const QSizeF frame(size);
  QLinearGradient gradient(unitPointIn(start, frame), unitPointIn(end, frame));
  const std::size_t n = colors.size();
  // Stops are spread evenly over [0, 1], so three colours land at 0, 0.5 and 1; a single colour is
  // placed at 0.
  for (std::size_t i = 0; i < n; ++i) {
    gradient.setColorAt(n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1), colors[i]);
  }
  QPainter painter(&layer);
  painter.fillRect(layer.rect(), gradient);
  return layer;
}

Sprite discSprite(double radius, QColor color, double blur) {
  radius = std::max(0.0, radius);
  // Half the sprite's side covers the disc, three blur deviations and one more pixel. Radius 10
  // with blur 2 gives half 17 and a 34 x 34 sprite centred at (17, 17).
  const int half = static_cast<int>(std::ceil(radius + 3 * std::max(0.0, blur))) + 1;
  QImage image = transparentPicture(QSize(2 * half, 2 * half));
  const QPointF centre(half, half);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
  }
  return {blurredInFrame(image, blur), centre};
}

void drawSprite(QPainter& painter, const Sprite& sprite, QPointF at, double opacity) {
  if (sprite.image.isNull() || !(opacity > 0)) {
    return;
  }
  // Sets the painter's opacity without restoring it; the save and restore in drawSprites undo it.
  painter.setOpacity(std::min(opacity, 1.0));
  const QPointF topLeft = at - sprite.centre;
  // Rounds the top-left corner to whole pixels. At (10.6, 5.4) with centre (17, 17), the sprite
  // lands at (-6, -12).
  painter.drawImage(QPoint(static_cast<int>(std::lround(topLeft.x())), static_cast<int>(std::lround(topLeft.y()))),
                    sprite.image);
}

void drawBands(QPainter& painter, const std::vector<PreviewBand>& bands) {
  // save and restore stop the antialiasing hint from leaking into the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const PreviewBand& band : bands) {
    painter.fillRect(band.rect, previewRgb(0, 0, 0, band.alpha));
  }
  painter.restore();
}

void drawSprites(QPainter& painter, const std::vector<PreviewParticle>& particles, const std::vector<Sprite>& sprites) {
  painter.save();
  // Particles and sprites are paired by index and the loop stops at the shorter list, so surplus
  // entries are ignored.
  for (std::size_t i = 0; i < particles.size() && i < sprites.size(); ++i) {
    drawSprite(painter, sprites[i], particles[i].centre, particles[i].alpha);
  }
  painter.restore();
}

}  // namespace vidlark::mainwindow
