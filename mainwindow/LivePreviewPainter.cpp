/*
 * Paints the live preview from back to front inside the rounded picture clip. The base picture is
 * scaled to cover the preview and passed through the effect imitation on each paint. The floating
 * image follows as a single prebuilt layer, then the bar block and the camera box. The anonymous
 * helpers make transparent layers at device resolution and stroke rounded rectangles inside their
 * edges. The base picture, the floating-image layer and the camera picture are each cached as one
 * entry and rebuilt only when their keyed inputs change, so steady repaints reuse them.
 */
#include "mainwindow/LivePreviewPainter.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "mainwindow/MockZoomBackground.h"
#include "platform/text/LayerCanvas.h"
#include "settings/HexColor.h"

namespace vidlark::mainwindow {
namespace {

// Opacity is clamped to 0..1 first, so a stored opacity outside that range reaches QColor as fully
// clear or fully opaque.
QColor colorOf(const QString& hex, double opacity = 1.0) {
  const HexColor rgb = HexColor::fromHexString(hex);
  return QColor::fromRgbF(static_cast<float>(rgb.red()), static_cast<float>(rgb.green()),
                          static_cast<float>(rgb.blue()), static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

bool hasArea(const QImage& image) {
  return !image.isNull() && image.width() > 0 && image.height() > 0;
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// A rounded rectangle stroked inside its edge.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width) {
  if (width <= 0 || color.alpha() == 0) {
    return;
  }
  // A pen is centred on its path, so insetting the rectangle by half the width keeps the whole
  // stroke inside it. The radius shrinks by the same half so the curve stays parallel to the edge.
  const double half = width / 2;
  painter.strokePath(roundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)),
                     QPen(color, width));
}

// A transparent image covering `bounds` (preview coordinates) at the device resolution, with a painter set up to
// draw in preview coordinates.
QImage transparentLayer(const QRectF& bounds, double dpr) {
  // Rounded up so fractional bounds are fully covered, and at least 1 pixel so an empty rectangle
  // still gives a usable image; 100.3 wide at ratio 2 gives 201 pixels.
  const QSize pixels(std::max(1, static_cast<int>(std::ceil(bounds.width() * dpr))),
                     std::max(1, static_cast<int>(std::ceil(bounds.height() * dpr))));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(dpr);
  return image;
}

void beginIn(QPainter& painter, const QRectF& bounds) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(-bounds.topLeft());
}

}  // namespace

// Null arguments get the pass-through imitation and the plain bar painter, so paint and
// repaintInterval can call effects_ and bar_ without checks.
LivePreviewPainter::LivePreviewPainter(std::unique_ptr<PreviewEffectImitation> effects,
                                       std::unique_ptr<PreviewBarPainter> bar)
    : effects_(effects ? std::move(effects) : std::make_unique<PassThroughPreviewEffectImitation>()),
      bar_(bar ? std::move(bar) : std::make_unique<PlainPreviewBarPainter>()) {}

const QImage& LivePreviewPainter::pictureSource(const LivePreviewInputs& inputs) {
  return hasArea(inputs.poster) ? inputs.poster : mockZoomBackground();
}

const QImage& LivePreviewPainter::basePicture(const QImage& source, const QSize& pixels, double dpr) {
  // A hit needs the same source image, pixel size and ratio; a null base_ always misses.
  if (!base_.isNull() && baseSource_ == source.cacheKey() && baseSize_ == pixels && base_.devicePixelRatio() == dpr) {
    return base_;
  }
  // The key is stored before the early return, so a source without area or an empty size yields a
  // null image.
  baseSource_ = source.cacheKey();
  baseSize_ = pixels;
  base_ = QImage();
  if (!hasArea(source) || pixels.isEmpty()) {
    return base_;
  }
  // Scales to cover, then crops the middle: 1920 x 1080 into 800 x 600 scales to 1066 x 600 and
  // keeps columns 133 to 932.
  const QImage filled = source.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  base_ = filled
              .copy((filled.width() - pixels.width()) / 2, (filled.height() - pixels.height()) / 2, pixels.width(),
                    pixels.height())
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  base_.setDevicePixelRatio(dpr);
  return base_;
}

const LivePreviewPainter::Layer& LivePreviewPainter::floatingImageLayer(const LivePreviewInputs& in,
                                                                        const FloatingImageLayout& f, double dpr) {
  // Rebuilt whenever the image, its box or image rectangle, Fancy Mode, the border switch or
  // colour, the tilt or the ratio differs from the last call.
  const LayerKey key{in.overlayImage.cacheKey(), f.box,         f.image, in.fancyModeEnabled, in.borderEnabled,
                     in.borderColorHex,          f.tiltDegrees, dpr};
  if (layerKey_ && *layerKey_ == key) {
    return layer_;
  }
  layerKey_ = key;
  const QColor borderColor = colorOf(in.borderColorHex);

  // The image with its border, clipped to its rounded box.
  QImage boxed = transparentLayer(f.box, dpr);
  {
    QPainter p(&boxed);
    beginIn(p, f.box);
    p.setClipPath(roundedRect(f.box, f.radius));
    p.drawImage(f.image, in.overlayImage);
    p.setClipping(false);
    if (in.borderEnabled) {
      strokeInside(p, f.box, f.radius, borderColor, f.borderWidth);
    }
  }

  // Everything the shadow is cast from, with room for the glow's and the shadow's spread.
  QRectF bounds = f.box;
  if (in.fancyModeEnabled) {
    bounds = bounds.united(f.glow).united(f.reflection);
  }
  // Margin for the blurs. With a glow radius of 10 and a shadow radius of 6 it is 1.5 x 10 + 2 =
  // 17 on each side, and the bottom also gets the shadow's downward offset.
  const double spread = 1.5 * std::max(f.glowRadius, f.shadowRadius) + 2;
  bounds = bounds.adjusted(-spread, -spread, spread, spread + f.shadowOffsetY);

  QImage content = transparentLayer(bounds, dpr);
  {
    QPainter p(&content);
    beginIn(p, bounds);
    if (in.fancyModeEnabled) {
      // The glow keeps the border colour even with the border off.
      QImage glowShape = transparentLayer(bounds, dpr);
      {
        QPainter g(&glowShape);
        beginIn(g, bounds);
        g.fillPath(roundedRect(f.glow, f.radius), Qt::black);
      }
      p.drawImage(bounds, text::blurredCoverage(glowShape, f.glowRadius * dpr, colorOf(in.borderColorHex, 0.35)));
    }
    p.drawImage(f.box, boxed);
    if (in.fancyModeEnabled) {
      strokeInside(p, f.highlight, f.radius, QColor::fromRgbF(1, 1, 1, 0.35f), 1);

      // The mirror image, fading out downwards, seen through a frame 0.6 x h high that hangs 4 below the box.
      QImage mirrored = boxed.mirrored(false, true);
      mirrored.setDevicePixelRatio(dpr);
      {
        QPainter m(&mirrored);
        // DestinationIn keeps the mirror's pixels only as far as the gradient is opaque, so alpha
        // fades from full at the mirrored top to nothing at its bottom.
        m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, f.box.height());
        fade.setColorAt(0, Qt::white);
        fade.setColorAt(1, Qt::transparent);
        m.fillRect(QRectF(0, 0, f.box.width(), f.box.height()), fade);
      }
      const double centreY = f.reflection.center().y();
      p.save();
      p.setClipRect(f.reflection);
      p.setOpacity(0.35);
      // The mirror is box-sized and centred vertically on the reflection frame, which clips it;
      // only the part inside the frame shows, at 0.35 opacity.
      p.drawImage(QRectF(f.box.x(), centreY - f.box.height() / 2, f.box.width(), f.box.height()), mirrored);
      p.restore();
    }
  }

  QImage styled = transparentLayer(bounds, dpr);
  {
    QPainter p(&styled);
    beginIn(p, bounds);
    // The shadow is cast from all of the content, glow and reflection included. It is drawn
    // shifted down by the offset, and the content is painted over it.
    const QImage shadow = text::blurredCoverage(content, f.shadowRadius * dpr,
                                                QColor::fromRgbF(0, 0, 0, static_cast<float>(f.shadowOpacity)));
    p.drawImage(bounds.translated(0, f.shadowOffsetY), shadow);
    p.drawImage(bounds, content);
  }

  if (f.tiltDegrees == 0) {
    layer_ = Layer{styled, bounds.topLeft()};
    return layer_;
  }
  const QTransform tilt = tiltTransform(f.box, f.tiltDegrees);
  const QRectF tilted = tilt.mapRect(bounds);
  QImage turned = transparentLayer(tilted, dpr);
  {
    QPainter p(&turned);
    beginIn(p, tilted);
    // Combined with the translation from beginIn, so the styled layer is rotated in preview
    // coordinates before being shifted into this image.
    p.setTransform(tilt, true);
    p.drawImage(bounds, styled);
  }
  layer_ = Layer{turned, tilted.topLeft()};
  return layer_;
}

void LivePreviewPainter::paintCameraBox(QPainter& painter, const QRectF& box, double dpr) {
  // The camera picture is cached per pixel size and ratio. It is rebuilt only when either changes,
  // by the same cover-and-crop as the base picture.
  const QSize pixels(std::max(1, static_cast<int>(std::lround(box.width() * dpr))),
                     std::max(1, static_cast<int>(std::lround(box.height() * dpr))));
  if (camera_.isNull() || cameraSize_ != pixels || camera_.devicePixelRatio() != dpr) {
    cameraSize_ = pixels;
    const QImage& mock = mockZoomBackground();
    if (hasArea(mock)) {
      const QImage filled = mock.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      camera_ = filled.copy((filled.width() - pixels.width()) / 2, (filled.height() - pixels.height()) / 2,
                            pixels.width(), pixels.height());
      camera_.setDevicePixelRatio(dpr);
    }
  }
  painter.save();
  painter.setClipPath(roundedRect(box, kCameraBoxCornerRadius), Qt::IntersectClip);
  painter.drawImage(box, camera_);
  painter.restore();
  strokeInside(painter, box, kCameraBoxCornerRadius, Qt::white, kCameraBoxBorderWidth);
}

void LivePreviewPainter::paintBarBlock(QPainter& painter, const LivePreviewInputs& in, const PreviewLayout& l,
                                       double t) {
  if (!l.barBlock) {
    return;
  }
  painter.fillRect(*l.barBlock, colorOf(in.bar.barColorHex, in.bar.barOpacity));
  painter.save();
  // The bar painter is held to the bar rectangle. Bar and shade are dereferenced unchecked, so
  // this relies on the layout giving them whenever it gives a block.
  painter.setClipRect(*l.bar, Qt::IntersectClip);
  bar_->paint(painter, *l.bar, in.bar, t);
  painter.restore();
  QLinearGradient shade(l.shade->topLeft(), l.shade->bottomLeft());
  shade.setColorAt(0, Qt::transparent);
  shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.28f));
  painter.fillRect(*l.shade, shade);
}

void LivePreviewPainter::paint(QPainter& painter, const LivePreviewInputs& in, const QSizeF& size, double dpr,
                               double t) {
  if (!(size.width() > 0) || !(size.height() > 0)) {
    return;
  }
  const PreviewLayout l = layoutPreview(in, size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Everything below is clipped to the rounded picture, intersected with any clip the caller set;
  // the restore at the end undoes it.
  painter.setClipPath(roundedRect(l.picture, kPreviewCornerRadius), Qt::IntersectClip);

  const QSize pixels(std::max(1, static_cast<int>(std::lround(size.width() * dpr))),
                     std::max(1, static_cast<int>(std::lround(size.height() * dpr))));
  const QImage& base = basePicture(pictureSource(in), pixels, dpr);
  if (!base.isNull()) {
    // The effect is applied on every paint with the time t; a null result falls back to the plain
    // base.
    const QImage picture = effects_->apply(base, in.previewedEffectRaw(), t);
    painter.drawImage(l.picture, picture.isNull() ? base : picture);
  } else {
    painter.fillRect(l.picture, Qt::black);
  }

  if (l.floatingImage) {
    const Layer& layer = floatingImageLayer(in, *l.floatingImage, dpr);
    painter.drawImage(layer.origin, layer.image);
  }
  paintBarBlock(painter, in, l, t);
  if (l.cameraBox) {
    paintCameraBox(painter, *l.cameraBox, dpr);
  }
  painter.restore();
}

std::optional<std::chrono::milliseconds> LivePreviewPainter::repaintInterval(const LivePreviewInputs& in,
                                                                             const QSizeF& size) const {
  // Takes the shorter of the effect's and the bar's intervals: an effect at 100 ms and a bar at 16
  // ms give 16 ms. The bar is only asked when the layout has one.
  std::optional<std::chrono::milliseconds> interval = effects_->repaintInterval(in.previewedEffectRaw());
  const PreviewLayout l = layoutPreview(in, size);
  if (l.bar) {
    const std::optional<std::chrono::milliseconds> bar = bar_->repaintInterval(in.bar, l.bar->size());
    if (bar && (!interval || *bar < *interval)) {
      interval = bar;
    }
  }
  return interval;
}

}  // namespace vidlark::mainwindow
