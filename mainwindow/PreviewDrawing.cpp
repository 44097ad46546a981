#include "mainwindow/PreviewDrawing.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vidlark::mainwindow {

namespace {

cv::Mat wrap(QImage& image) {
  return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), static_cast<std::size_t>(image.bytesPerLine()));
}

cv::Mat wrap(const QImage& image) {
  return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                 static_cast<std::size_t>(image.bytesPerLine()));
}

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
  const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(unit(r)), static_cast<float>(unit(g)), static_cast<float>(unit(b)),
                          static_cast<float>(unit(opacity)));
}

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
  image.fill(Qt::transparent);
  return image;
}

BlurredPicture blurredPicture(const QImage& picture, double radius) {
  if (picture.isNull()) {
    return {};
  }
  const QImage source = premultiplied(picture);
  if (!(radius > 0.05)) {
    return {source.copy(), QPoint(0, 0)};
  }
  const int margin = static_cast<int>(std::ceil(3 * radius));
  QImage out(source.width() + 2 * margin, source.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) {
    return {};
  }
  cv::Mat dst = wrap(out);
  cv::copyMakeBorder(wrap(source), dst, margin, margin, margin, margin, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  cv::GaussianBlur(dst, dst, cv::Size(0, 0), radius, radius, cv::BORDER_CONSTANT);
  return {out, QPoint(-margin, -margin)};
}

QImage blurredInFrame(const QImage& picture, double radius) {
  const BlurredPicture blurred = blurredPicture(picture, radius);
  if (blurred.image.isNull()) {
    return QImage();
  }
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
  const bool shrinks = size.width() < source.width() && size.height() < source.height();
  cv::resize(wrap(source), dst, dst.size(), 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
  return out;
}

QImage halvedPicture(const QImage& picture) {
  if (picture.isNull()) {
    return QImage();
  }
  const QImage source = premultiplied(picture);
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
  if (target.isNull() || layer.size() != target.size() || layer.format() != QImage::Format_ARGB32_Premultiplied) {
    return;
  }
  target = premultiplied(target);
  const int bytes = target.width() * 4;
  for (int y = 0; y < target.height(); ++y) {
    std::uint8_t* d = target.scanLine(y);
    const std::uint8_t* s = layer.constScanLine(y);
    for (int i = 0; i < bytes; ++i) {
      const unsigned product = static_cast<unsigned>(d[i]) * s[i] + 128;
      d[i] = static_cast<std::uint8_t>(d[i] + s[i] - ((product + (product >> 8)) >> 8));
    }
  }
}

void composite(QImage& target, const QImage& layer, QPointF topLeft, PreviewBlend blend, double opacity) {
  if (target.isNull() || layer.isNull() || !(opacity > 0)) {
    return;
  }
  QPainter painter(&target);
  painter.setCompositionMode(compositionMode(blend));
  painter.setOpacity(std::min(opacity, 1.0));
  painter.drawImage(topLeft, layer);
}

QTransform aboutCentre(QSizeF size, double degrees, QPointF offset, double scale) {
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
  const double distance = std::max(size.width(), size.height()) / std::max(perspective, 1e-6);
  const double rad = degrees * std::numbers::pi / 180;
  // x' = x cos a and depth x sin a, divided by (distance + depth) / distance; y only by the divide.
  const QTransform rotation(std::cos(rad), 0, std::sin(rad) / distance, 0, 1, 0, 0, 0, 1);
  return QTransform::fromTranslate(-cx, -cy) * rotation * QTransform::fromTranslate(cx, cy);
}

namespace {

// Bilinear mix of two premultiplied pixels, w in [0, 256] being q's share; two channels per 32-bit lane.
inline std::uint32_t mixed(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb = ((p & 0xff00ffu) * v + (q & 0xff00ffu) * w + 0x800080u) >> 8;
  const std::uint32_t ag = ((p >> 8) & 0xff00ffu) * v + ((q >> 8) & 0xff00ffu) * w + 0x800080u;
  return (rb & 0xff00ffu) | (ag & 0xff00ff00u);
}

// Sample positions in 16.16 fixed point; the top 8 bits of the fraction are the upper pixel's share.
constexpr double kFixedOne = 65536;

// A sample position far outside any picture, where every tap reads transparent.
constexpr std::int64_t kFarOutside = -(std::int64_t{4} << 16);

inline std::int64_t fixedAt(double s) {
  return std::isfinite(s) && std::abs(s) < 1e9 ? std::llround(s * kFixedOne) : kFarOutside;
}

// The pixel at (x, y) of a picture `w` x `h`, transparent outside it.
inline std::uint32_t pixelOrClear(const std::uint8_t* bits, qsizetype stride, std::int64_t x, std::int64_t y, int w,
                                  int h) {
  if (x < 0 || y < 0 || x >= w || y >= h) {
    return 0u;
  }
  return reinterpret_cast<const std::uint32_t*>(bits + y * stride)[x];
}

// The bilinear sample at 16.16 position (u, v), transparent outside the picture.
inline std::uint32_t bilinearAt(const std::uint8_t* bits, qsizetype stride, std::int64_t u, std::int64_t v, int w,
                                int h) {
  const std::int64_t sx = u >> 16, sy = v >> 16;
  const auto fx = static_cast<std::uint32_t>((u >> 8) & 0xff), fy = static_cast<std::uint32_t>((v >> 8) & 0xff);
  std::uint32_t p00, p01, p10, p11;
  if (sx >= 0 && sy >= 0 && sx + 1 < w && sy + 1 < h) {
    const auto* upper = reinterpret_cast<const std::uint32_t*>(bits + sy * stride) + sx;
    const auto* lower = reinterpret_cast<const std::uint32_t*>(bits + (sy + 1) * stride) + sx;
    p00 = upper[0], p01 = upper[1], p10 = lower[0], p11 = lower[1];
  } else {
    p00 = pixelOrClear(bits, stride, sx, sy, w, h);
    p01 = pixelOrClear(bits, stride, sx + 1, sy, w, h);
    p10 = pixelOrClear(bits, stride, sx, sy + 1, w, h);
    p11 = pixelOrClear(bits, stride, sx + 1, sy + 1, w, h);
  }
  return mixed(mixed(p00, p01, fx), mixed(p10, p11, fx), fy);
}

#if defined(__SSE2__)
// mixed() on two pixels widened to 16-bit channels, w holding each pixel's share in its four lanes.
inline __m128i mixedPairs(__m128i p, __m128i q, __m128i w) {
  const __m128i v = _mm_sub_epi16(_mm_set1_epi16(256), w);
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p, v), _mm_mullo_epi16(q, w)), _mm_set1_epi16(0x80)), 8);
}
#endif

// An affine map sampled bilinearly, target row by target row, transparent outside the source (as a constant
// border of zeros). `inverse` takes target pixel centres to source pixel centres (whole numbers at centres).
void affineWarp(const QImage& source, QImage& out, const QTransform& inverse) {
  const int sw = source.width(), sh = source.height();
  const int w = out.width(), h = out.height();
  const std::uint8_t* bits = source.constBits();
  const qsizetype stride = source.bytesPerLine();
  const std::int64_t du = fixedAt(inverse.m11()), dv = fixedAt(inverse.m12());
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    const double rowU = inverse.m21() * y + inverse.dx(), rowV = inverse.m22() * y + inverse.dy();
    if (!(std::abs(rowU) < 1e9 && std::abs(rowV) < 1e9)) {
      std::fill(line, line + w, 0u);
      continue;
    }
    std::int64_t u = fixedAt(rowU), v = fixedAt(rowV);
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time where all their taps lie inside the source, with the same mixes as below.
    for (; x + 4 <= w; x += 4, u += 4 * du, v += 4 * dv) {
      const std::int64_t us[4] = {u, u + du, u + 2 * du, u + 3 * du};
      const std::int64_t vs[4] = {v, v + dv, v + 2 * dv, v + 3 * dv};
      bool inside = true;
      for (int k = 0; k < 4; ++k) {
        const std::int64_t sx = us[k] >> 16, sy = vs[k] >> 16;
        inside = inside && sx >= 0 && sy >= 0 && sx + 1 < sw && sy + 1 < sh;
      }
      if (!inside) {
        for (int k = 0; k < 4; ++k) {
          line[x + k] = bilinearAt(bits, stride, us[k], vs[k], sw, sh);
        }
        continue;
      }
      const std::uint32_t* upper[4];
      for (int k = 0; k < 4; ++k) {
        upper[k] = reinterpret_cast<const std::uint32_t*>(bits + (vs[k] >> 16) * stride) + (us[k] >> 16);
      }
      const auto lowerOf = [stride](const std::uint32_t* p) {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(p) + stride);
      };
      const auto gather = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a));
      };
      const __m128i p00 = gather(upper[0][0], upper[1][0], upper[2][0], upper[3][0]);
      const __m128i p01 = gather(upper[0][1], upper[1][1], upper[2][1], upper[3][1]);
      const __m128i p10 =
          gather(lowerOf(upper[0])[0], lowerOf(upper[1])[0], lowerOf(upper[2])[0], lowerOf(upper[3])[0]);
      const __m128i p11 =
          gather(lowerOf(upper[0])[1], lowerOf(upper[1])[1], lowerOf(upper[2])[1], lowerOf(upper[3])[1]);
      const auto share = [](const std::int64_t* f, int k) { return static_cast<short>((f[k] >> 8) & 0xff); };
      const auto pair = [](short a, short b) { return _mm_set_epi16(b, b, b, b, a, a, a, a); };
      const __m128i fxLow = pair(share(us, 0), share(us, 1)), fxHigh = pair(share(us, 2), share(us, 3));
      const __m128i fyLow = pair(share(vs, 0), share(vs, 1)), fyHigh = pair(share(vs, 2), share(vs, 3));
      const __m128i zero = _mm_setzero_si128();
      const __m128i low =
          mixedPairs(mixedPairs(_mm_unpacklo_epi8(p00, zero), _mm_unpacklo_epi8(p01, zero), fxLow),
                     mixedPairs(_mm_unpacklo_epi8(p10, zero), _mm_unpacklo_epi8(p11, zero), fxLow), fyLow);
      const __m128i high =
          mixedPairs(mixedPairs(_mm_unpackhi_epi8(p00, zero), _mm_unpackhi_epi8(p01, zero), fxHigh),
                     mixedPairs(_mm_unpackhi_epi8(p10, zero), _mm_unpackhi_epi8(p11, zero), fxHigh), fyHigh);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < w; ++x, u += du, v += dv) {
      line[x] = bilinearAt(bits, stride, u, v, sw, sh);
    }
  }
}

// A projective map whose source column depends on the target column only (source x = f(X), source y linear in Y
// for each X), as a rotation about the vertical axis gives: sampled as a horizontal pass over every source row
// followed by a vertical pass, each a single linear mix, which is the same bilinear sample as the direct warp.
// `inverse` takes target pixel centres to source pixel centres.
void columnwiseWarp(const QImage& source, QImage& out, const QTransform& inverse) {
  const int sw = source.width(), sh = source.height();
  const int w = out.width(), h = out.height();
  const auto columnCount = static_cast<std::size_t>(w);
  std::vector<std::int64_t> columns(columnCount), rowAt(columnCount), rowStep(columnCount);
  for (int x = 0; x < w; ++x) {
    const double q = inverse.m13() * x + inverse.m33();
    const double safe = std::abs(q) > 1e-12 ? q : 1e-12;
    const auto i = static_cast<std::size_t>(x);
    columns[i] = fixedAt((inverse.m11() * x + inverse.dx()) / safe);
    rowAt[i] = fixedAt((inverse.m12() * x + inverse.dy()) / safe);
    rowStep[i] = fixedAt(inverse.m22() / safe);
  }
  // Horizontal pass: every source row resampled at the target columns, with one transparent row above and below
  // so that the vertical pass reads transparent outside the picture.
  std::vector<std::uint32_t> rows(columnCount * static_cast<std::size_t>(sh + 2), 0u);
  for (int y = 0; y < sh; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
    std::uint32_t* row = rows.data() + static_cast<std::size_t>(y + 1) * columnCount;
    for (std::size_t x = 0; x < columnCount; ++x) {
      const std::int64_t sx = columns[x] >> 16;
      const auto fx = static_cast<std::uint32_t>((columns[x] >> 8) & 0xff);
      const std::uint32_t left = sx >= 0 && sx < sw ? in[sx] : 0u;
      const std::uint32_t right = sx + 1 >= 0 && sx + 1 < sw ? in[sx + 1] : 0u;
      row[x] = mixed(left, right, fx);
    }
  }
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    for (std::size_t x = 0; x < columnCount; ++x) {
      const std::int64_t at = rowAt[x];
      rowAt[x] += rowStep[x];
      const std::int64_t sy = at >> 16;
      // Rows -1 and sh are the transparent ones; anything further out is transparent as well.
      if (sy < -1 || sy >= sh) {
        line[x] = 0u;
        continue;
      }
      const std::uint32_t* upper = rows.data() + static_cast<std::size_t>(sy + 1) * columnCount + x;
      line[x] = mixed(upper[0], upper[columnCount], static_cast<std::uint32_t>((at >> 8) & 0xff));
    }
  }
}

}  // namespace

QImage transformedPicture(const QImage& picture, const QTransform& transform, QSize size) {
  if (picture.isNull() || size.isEmpty()) {
    return QImage();
  }
  const QImage source = premultiplied(picture);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) {
    return out;
  }
  // The transform works on continuous coordinates (pixel i covers [i, i + 1]); the warps put pixel centres on
  // whole numbers, hence the half-pixel shifts on both sides.
  const QTransform map = QTransform::fromTranslate(0.5, 0.5) * transform * QTransform::fromTranslate(-0.5, -0.5);
  bool invertible = false;
  const QTransform inverse = map.inverted(&invertible);
  if (!invertible) {
    out.fill(Qt::transparent);
    return out;
  }
  if (map.isAffine()) {
    affineWarp(source, out, inverse);
    return out;
  }
  if (std::abs(inverse.m21()) < 1e-9 && std::abs(inverse.m23()) < 1e-12) {
    columnwiseWarp(source, out, inverse);
    return out;
  }
  cv::Mat dst = wrap(out);
  const cv::Matx33d m(map.m11(), map.m21(), map.dx(), map.m12(), map.m22(), map.dy(), map.m13(), map.m23(), map.m33());
  cv::warpPerspective(wrap(source), dst, m, dst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return out;
}

QImage vignetteLayer(QSize size, double opacity, double r0, double r1) {
  QImage layer = transparentPicture(size);
  if (layer.isNull()) {
    return layer;
  }
  r0 = std::max(0.0, r0);
  r1 = std::max(r0 + 1e-3, r1);
  QRadialGradient gradient(QPointF(0.5 * size.width(), 0.5 * size.height()), r1);
  gradient.setColorAt(r0 / r1, QColor(0, 0, 0, 0));
  gradient.setColorAt(1, previewRgb(0, 0, 0, opacity));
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
  for (std::size_t i = 0; i < n; ++i) {
    gradient.setColorAt(n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1), colors[i]);
  }
  QPainter painter(&layer);
  painter.fillRect(layer.rect(), gradient);
  return layer;
}

Sprite discSprite(double radius, QColor color, double blur) {
  radius = std::max(0.0, radius);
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
  painter.setOpacity(std::min(opacity, 1.0));
  const QPointF topLeft = at - sprite.centre;
  painter.drawImage(QPoint(static_cast<int>(std::lround(topLeft.x())), static_cast<int>(std::lround(topLeft.y()))),
                    sprite.image);
}

void drawBands(QPainter& painter, const std::vector<PreviewBand>& bands) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const PreviewBand& band : bands) {
    painter.fillRect(band.rect, previewRgb(0, 0, 0, band.alpha));
  }
  painter.restore();
}

void drawSprites(QPainter& painter, const std::vector<PreviewParticle>& particles, const std::vector<Sprite>& sprites) {
  painter.save();
  for (std::size_t i = 0; i < particles.size() && i < sprites.size(); ++i) {
    drawSprite(painter, sprites[i], particles[i].centre, particles[i].alpha);
  }
  painter.restore();
}

}  // namespace vidlark::mainwindow
