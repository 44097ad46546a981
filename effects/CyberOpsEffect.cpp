#include "effects/CyberOpsEffect.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/RainGlyphs.h"
#include "platform/gfx/Filters.h"
#include "platform/text/LayerCanvas.h"

namespace vidlark::effects {

namespace {

// The monochrome step's colour (0.05, 0.25, 0.08) taken at full strength: the step multiplies the picture's luma
// by the colour, and at a quarter strength that leaves a dark grey picture rather than the deep green that the
// effect is meant to be. Scaled so that its green is 1, the hue stays and the tint dominates.
const gfx::Color kCyberOpsTint{0.05 / 0.25, 1.0, 0.08 / 0.25};

// The trail's length in pixels: 14 glyphs, 18 apart.
constexpr double kTrailSpan = kRainColumnWidth * kRainTrailLength;

}  // namespace

int rainColumnCount(double width) {
  if (!std::isfinite(width) || width < kRainColumnWidth) {
    return 1;
  }
  // Layers are at most 65536 pixels wide.
  return static_cast<int>(std::min(width, 65536.0) / kRainColumnWidth);
}

double rainHead(int column, double time, int layerHeight) {
  const double s = 12.9898 * column;
  const double speed = std::fmod(s, 140) + 80;
  const double start = std::fmod(s, 1000);
  return std::fmod(start + time * speed, layerHeight + kTrailSpan) - kTrailSpan;
}

std::size_t rainGlyphIndex(int column, int trail, double time) {
  // The quarter-second count stays a whole number of 64 bits; it is exact in a double far beyond any real t.
  const double quarters = std::floor(4 * time);
  const std::int64_t step =
      std::isfinite(quarters) && std::abs(quarters) < 9.0e15 ? static_cast<std::int64_t>(quarters) : 0;
  const double k = std::abs(
      std::fmod(static_cast<double>(step) + 7.31 * column + 3.7 * trail, static_cast<double>(kRainGlyphCount)));
  return std::min(static_cast<std::size_t>(k), kRainGlyphCount - 1);
}

std::vector<RainGlyph> digitalRainLayout(double width, double height, double time) {
  const int layerHeight = text::LayerCanvas::layerSize(width, height).height();
  const int columns = rainColumnCount(width);
  std::vector<RainGlyph> out;
  for (int i = 0; i < columns; ++i) {
    const double head = rainHead(i, time, layerHeight);
    for (int j = 0; j < kRainTrailLength; ++j) {
      const double y = head + kRainColumnWidth * j;
      if (!(y >= 0 && y < layerHeight)) {
        continue;
      }
      const double fade = 1 - static_cast<double>(j) / kRainTrailLength;
      RainGlyph glyph;
      glyph.column = i;
      glyph.trail = j;
      glyph.x = kRainColumnWidth * i;
      glyph.baselineY = layerHeight - y - kRainColumnWidth;
      glyph.glyph = rainGlyphIndex(i, j, time);
      glyph.brightness = j == 0 ? 1 : 0.5 * fade;
      glyph.alpha = j == 0 ? 1 : fade * fade;
      out.push_back(glyph);
    }
  }
  return out;
}

QImage drawDigitalRain(double width, double height, double time) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  text::LayerCanvas canvas(size.width(), size.height());
  if (!canvas.isValid()) {
    return QImage();
  }
  const text::Font font = text::Font::named("Menlo-Bold", kRainFontSize);
  RainGlyphLineCache& cache = rainGlyphLineCache();
  const auto& glyphs = rainGlyphs();
  text::TextStyle style;
  for (const RainGlyph& g : digitalRainLayout(width, height, time)) {
    const double b = g.brightness;
    style.fill = QColor::fromRgbF(static_cast<float>(0.1 * b), static_cast<float>(b), static_cast<float>(0.15 * b),
                                  static_cast<float>(g.alpha));
    canvas.drawLine(cache.line(glyphs[g.glyph], font), QPointF(g.x, g.baselineY), style);
  }
  return canvas.finish();
}

gfx::Image makeDigitalRain(double width, double height, double time) {
  return gfx::Image::fromQImage(drawDigitalRain(width, height, time));
}

gfx::Image applyCyberOps(const gfx::Image& picture, double time) {
  const gfx::Rect e = picture.extent();
  if (e.isEmpty()) {
    return picture;
  }
  const gfx::Image graded = gfx::filters::colorMonochrome(
      gfx::filters::colorControls(picture, {.saturation = 0, .brightness = -0.25, .contrast = 1.1}),
      {.color = kCyberOpsTint, .intensity = 0.9});
  const gfx::Image rain = makeDigitalRain(e.width, e.height, time);
  if (rain.isEmpty()) {
    return graded.cropped(e);
  }
  return gfx::filters::screenBlend(rain, graded).cropped(e);
}

constexpr EffectDescriptor kCyberOpsDescriptor{
    .effect = VideoEffect::cyberOps,
    .rawValue = "cyberOps",
    .displayName = "CyberOps",
    .symbolName = "cloud.rain.fill",
    .render = [](const gfx::Image& picture, const EffectFrame& frame) { return applyCyberOps(picture, frame.time); },
};

}  // namespace vidlark::effects
