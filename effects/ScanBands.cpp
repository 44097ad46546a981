/*
 * Places sixteen scan bands from nothing but the layer height and time. They are then either
 * painted into one full-size transparent layer or composited one by one as small strip images over
 * the picture. Both paths read the same scanBandRows output, so their bands match row for row.
 */
#include "effects/ScanBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/EffectLayer.h"
#include "platform/text/LayerCanvas.h"

namespace vidlark::effects {

namespace {

// A band as an image of its own rows: black whose alpha is the band's times the share of each row it covers, so a
// band with a fractional edge looks as a filled rectangle would after antialiasing.
gfx::Image bandImage(const ScanBand& band, int layerWidth, int layerHeight) {
  // top is the band's upper edge clipped to the layer, and row0 to row1 are the whole rows it
  // touches, with row1 exclusive. For example, y 10.4 and height 2 give top 12.4 and rows 10, 11
  // and 12.
  const double top = std::min(band.y + band.height, static_cast<double>(layerHeight));
  const int row0 = static_cast<int>(std::floor(band.y));
  const int row1 = static_cast<int>(std::ceil(top));
  // Guards against a band that covers no whole row of the layer.
  if (row1 <= row0) {
    return gfx::Image();
  }
  const int rows = row1 - row0;
  std::vector<gfx::Pixel> pixels(static_cast<std::size_t>(layerWidth) * static_cast<std::size_t>(rows));
  for (int j = 0; j < rows; ++j) {
    // cover is the share of row row0 + j lying inside [y, top). With y 10.4 and top 12.4 the three
    // rows get 0.6, 1 and 0.4.
    const double cover = std::min(row0 + j + 1.0, top) - std::max(row0 + j + 0.0, band.y);
    const gfx::Pixel black{0, 0, 0, static_cast<float>(band.alpha * std::clamp(cover, 0.0, 1.0))};
    std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(j) * layerWidth, layerWidth, black);
  }
  // The strip is built from row 0 upwards and then moved up by row0, so it lands on the band's own
  // rows of the full layer.
  return gfx::Image::fromPixels(layerWidth, rows, std::move(pixels)).transformed(gfx::Affine::translation(0, row0));
}

}  // namespace

std::array<ScanBand, kScanBandCount> scanBandRows(int layerHeight, double time) {
  std::array<ScanBand, kScanBandCount> bands{};
  // Kept at least 1, so the modulo below never divides by zero for an empty layer.
  const double hi = std::max(1, layerHeight);
  for (int i = 0; i < kScanBandCount; ++i) {
    const double s = 37.13 * i;
    // Each band gets its own start and speed from s. For i = 1, s is 37.13, the speed is 37.13 +
    // 25 = 62.13 px/s and the start is 13.7 × 37.13 ≈ 508.7 before wrapping.
    double y = std::fmod(13.7 * s + time * (std::fmod(s, 60) + 25), hi);
    // A non-finite time makes fmod return NaN, and such a band falls back to row 0.
    if (!std::isfinite(y)) {
      y = 0;
    }
    // fmod keeps the sign of a negative time, so the band is wrapped back into [0, hi).
    if (y < 0) {
      y += hi;
    }
    // Height cycles through 1 to 3 with s mod 3, and alpha runs from 0.05 to 0.15 with sin(s).
    // Band 0 (s 0) is 1 px high with alpha 0.1.
    bands[static_cast<std::size_t>(i)] = {y, static_cast<int>(std::fmod(s, 3)) + 1,
                                          (0.5 * std::sin(s) + 0.5) * 0.1 + 0.05};
  }
  return bands;
}

gfx::Image makeScanBands(double width, double height, double time) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  text::LayerCanvas canvas(size.width(), size.height());
  if (!canvas.isValid()) {
    return gfx::Image();
  }
  for (const ScanBand& band : scanBandRows(size.height(), time)) {
    canvas.painter().fillRect(QRectF(0, band.y, size.width(), band.height), QColor::fromRgbF(0, 0, 0, band.alpha));
  }
  return finishLayer(canvas);
}

gfx::Image layScanBands(const gfx::Image& picture, double width, double height, double time) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  gfx::Image result = picture;
  // Band 0 is drawn first, so it lies lowest.
  for (const ScanBand& band : scanBandRows(size.height(), time)) {
    const gfx::Image strip = bandImage(band, size.width(), size.height());
    if (!strip.isEmpty()) {
      result = strip.compositedOver(result);
    }
  }
  return result;
}

}  // namespace vidlark::effects
