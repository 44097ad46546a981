#include "bar/LowerThirdBar.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/text/GlyphCache.h"
#include "platform/text/LayerCanvas.h"
#include "settings/HexColor.h"

namespace vidlark {

namespace {

// Seconds from the Unix epoch to 1 January 2001 00:00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;
// Room around the text's ink for the shadow (offset 1, -2 and blur 3).
constexpr int kStripMargin = 8;
constexpr double kShadowBlur = 3;
const QColor kShadowColor = QColor::fromRgbF(0, 0, 0, 0.55f);

// Quarter-pixel steps: the whole-pixel part (rounded down) and the phase 0 to 3.
std::pair<long long, int> quantise(double value) {
  long long quarters = std::llround(value * 4);
  long long whole = quarters >= 0 ? quarters / 4 : -((-quarters + 3) / 4);
  return {whole, static_cast<int>(quarters - whole * 4)};
}

double clampedOpacity(double opacity) {
  return std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
}

}  // namespace

LowerThirdBarSettings LowerThirdBarSettings::read(const SharedSettings& settings) {
  LowerThirdBarSettings out;
  out.barColor = QColor(static_cast<QRgb>(HexColor::fromHexString(settings.lowerThirdBarColorHex()).rgb));
  out.textColor = QColor(static_cast<QRgb>(HexColor::fromHexString(settings.lowerThirdTextColorHex()).rgb));
  out.opacity = settings.lowerThirdBarOpacity();
  out.alignment = settings.lowerThirdTextAlignment();
  out.scrollSpeed = settings.lowerThirdScrollSpeed();
  out.textShadow = settings.lowerThirdTextShadowEnabled();
  out.forceScroll = settings.plainBoolean(SharedSettingsKey::rssFeedEnabled) || settings.lowerThirdAlwaysScroll();
  out.text = settings.effectiveLowerThirdText();
  return out;
}

const QString& LowerThirdBar::separator() {
  static const QString value = QString::fromUtf16(u"   \u2022   ");
  return value;
}

LowerThirdBar::LowerThirdBar(ReferenceClock clock, const text::FontTable& fonts)
    : clock_(std::move(clock)), fonts_(fonts) {}

LowerThirdBar::ReferenceClock LowerThirdBar::systemReferenceClock() {
  return [] {
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - kReferenceDateOffset;
  };
}

LowerThirdBarLayout LowerThirdBar::layout(const LowerThirdBarSettings& settings, double textLift, double tb,
                                          const text::FontTable& fonts, text::TextLineCache* lines) {
  LowerThirdBarLayout out;
  double lift = std::isfinite(textLift) ? std::round(textLift) : 0;
  out.lift = lift > 0 ? static_cast<int>(std::min(lift, 4096.0)) : 0;
  out.height = std::max(1, out.lift + kBandHeight);

  QString trimmed = settings.text.trimmed();
  if (trimmed.isEmpty()) {
    return out;
  }
  auto lineOf = [&](const QString& text) {
    return lines ? lines->line(kFontName, kFontSize, text, fonts)
                 : text::TextLine(text::Font::named(kFontName, kFontSize, fonts), text);
  };
  text::TextLine line = lineOf(trimmed);
  const text::LineBounds& bounds = line.opticalBounds();
  // Centres the line's ink box in the band below the accent line.
  out.baselineY = out.lift + (kTextBandHeight - bounds.height) / 2 - bounds.y;

  if (bounds.width > kScrollThreshold || settings.forceScroll) {
    text::TextLine cycle = lineOf(trimmed + separator());
    double cw = cycle.typographicWidth();
    // A cycle narrower than a pixel (no usable font) would never fill the bar; it is drawn as static text.
    if (cw >= 1) {
      double speed = std::isfinite(settings.scrollSpeed) ? settings.scrollSpeed : 0;
      double travelled = speed * tb;
      double offset = std::isfinite(travelled) ? std::fmod(travelled, cw) : 0;
      double x = kWidth - offset - cycle.opticalBounds().x;
      for (; x > -2 * cw; x -= cw) {
        out.copiesX.push_back(x);
      }
      out.scrolling = true;
      out.line = std::move(cycle);
      return out;
    }
  }

  double x = 0;
  switch (settings.alignment) {
    case LowerThirdTextAlignment::leading:
      x = kSideMargin - bounds.x;
      break;
    case LowerThirdTextAlignment::center:
      x = (kWidth - bounds.width) / 2 - bounds.x;
      break;
    case LowerThirdTextAlignment::trailing:
      x = kWidth - kSideMargin - bounds.width - bounds.x;
      break;
  }
  out.copiesX.push_back(x);
  out.line = std::move(line);
  return out;
}

std::optional<QImage> LowerThirdBar::layer(const SharedSettings& settings) {
  if (!settings.plainBoolean(SharedSettingsKey::lowerThirdEnabled)) {
    return std::nullopt;
  }
  double lift = textLift(true, settings.lowerThirdGoogleMeetSafeArea());
  return render(LowerThirdBarSettings::read(settings), lift);
}

QImage LowerThirdBar::render(const LowerThirdBarSettings& settings, double textLift) {
  LowerThirdBarLayout placed = layout(settings, textLift, clock_(), fonts_, &lines_);
  const QImage& fill = background(placed.height, settings.barColor, settings.opacity);
  if (fill.isNull()) {
    return QImage();
  }
  QColor textColor = settings.textColor;
  textColor.setAlpha(255);
  auto [baseY, phaseY] = quantise(placed.baselineY);
  FrameKey key{fill.cacheKey(), placed.line.text(), textColor.rgba(), settings.textShadow, baseY, phaseY, {}};
  if (!placed.line.isEmpty()) {
    for (double x : placed.copiesX) {
      std::get<6>(key).push_back(quantise(x));
    }
  }
  if (!lastFrame_.isNull() && key == lastKey_) {
    return lastFrame_;
  }
  QImage frame = fill.copy();
  if (frame.isNull()) {
    return QImage();
  }
  if (!placed.line.isEmpty() && !placed.line.opticalBounds().isEmpty()) {
    std::vector<double> origins;
    for (const auto& [baseX, phaseX] : std::get<6>(key)) {
      origins.push_back(static_cast<double>(baseX) + phaseX / 4.0);
    }
    drawText(frame, placed.line, origins, static_cast<double>(baseY) + phaseY / 4.0, textColor, settings.textShadow);
  }
  lastKey_ = std::move(key);
  lastFrame_ = frame;
  return frame;
}

void LowerThirdBar::drawText(QImage& frame, const text::TextLine& line, const std::vector<double>& originsX,
                             double originY, QColor color, bool shadow) {
  // Only the glyphs that fall in the bar are drawn, from cached glyph images: a frame costs what shows, however
  // long the text. The shadow is the sum of the glyphs' blurred coverages (blurring is linear, so this is the
  // line's coverage blurred), laid under all the text.
  text::GlyphCache& cache = text::GlyphCache::forThisThread();
  const int width = frame.width(), height = frame.height();
  const double pixelSize = line.font().pixelSize();
  struct Placed {
    const text::Face* face;
    std::uint32_t glyph;
    long long x, y;
    int phaseX, phaseY;
  };
  std::vector<Placed> glyphs;
  for (double originX : originsX) {
    const auto [first, last] = line.glyphsReaching(-originX - kStripMargin, width - originX + kStripMargin);
    for (const text::PlacedGlyph* placed = first; placed != last; ++placed) {
      const text::GlyphRun& run = line.runs()[placed->run];
      const double deviceX = originX + run.x[placed->index];
      const double deviceY = height - (originY + run.y[placed->index]);
      auto [x, phaseX] = quantise(deviceX);
      auto [y, phaseY] = quantise(deviceY);
      glyphs.push_back({run.face.get(), run.glyphs[placed->index], x, y, phaseX, phaseY});
    }
  }
  auto rows = [&](long long top, int count, const auto& each) {
    for (int row = 0; row < count; ++row) {
      const long long y = top + row;
      if (y >= 0 && y < height) {
        each(row, reinterpret_cast<QRgb*>(frame.scanLine(static_cast<int>(y))));
      }
    }
  };
  if (shadow) {
    // Offset (1, -2) y-up: one column right, two rows down; blur 3; black at 0.55.
    shadowSum_.assign(static_cast<std::size_t>(width) * height, 0);
    for (const Placed& g : glyphs) {
      const text::GlyphMask& mask = cache.shadowMask(*g.face, pixelSize, g.glyph, g.phaseX, g.phaseY, kShadowBlur);
      const long long left = g.x + mask.x + 1, top = g.y + mask.y + 2;
      const int from = static_cast<int>(std::max<long long>(0, -left));
      const int to = static_cast<int>(std::min<long long>(mask.width, width - left));
      for (int row = 0; row < mask.height; ++row) {
        const long long y = top + row;
        if (y < 0 || y >= height) {
          continue;
        }
        std::uint16_t* sum = shadowSum_.data() + y * width + left;
        const std::uint8_t* coverage = mask.alpha.data() + static_cast<std::size_t>(row) * mask.width;
        for (int column = from; column < to; ++column) {
          sum[column] = static_cast<std::uint16_t>(sum[column] + coverage[column]);
        }
      }
    }
    const int shade = qAlpha(kShadowColor.rgba());
    for (int y = 0; y < height; ++y) {
      auto dst = reinterpret_cast<QRgb*>(frame.scanLine(y));
      const std::uint16_t* sum = shadowSum_.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        if (sum[x] == 0) {
          continue;
        }
        const int a = (std::min<int>(sum[x], 255) * shade + 127) / 255;
        const int keep = 255 - a;
        const QRgb p = dst[x];
        dst[x] = qRgba((qRed(p) * keep + 127) / 255, (qGreen(p) * keep + 127) / 255, (qBlue(p) * keep + 127) / 255,
                       a + (qAlpha(p) * keep + 127) / 255);
      }
    }
  }
  const QRgb rgba = color.rgba();
  const int cr = qRed(rgba), cg = qGreen(rgba), cb = qBlue(rgba);
  for (const Placed& g : glyphs) {
    if (g.face->colour) {
      const text::ColourGlyph& colour = cache.colourGlyph(*g.face, pixelSize, g.glyph, g.phaseX, g.phaseY);
      const long long left = g.x + colour.x;
      const int from = static_cast<int>(std::max<long long>(0, -left));
      const int to = static_cast<int>(std::min<long long>(colour.image.width(), width - left));
      rows(g.y + colour.y, colour.image.height(), [&](int row, QRgb* dst) {
        auto src = reinterpret_cast<const QRgb*>(colour.image.constScanLine(row));
        for (int column = from; column < to; ++column) {
          const QRgb s = src[column];
          const int keep = 255 - qAlpha(s);
          if (keep == 255) {
            continue;
          }
          QRgb& p = dst[left + column];
          p = qRgba(qRed(s) + (qRed(p) * keep + 127) / 255, qGreen(s) + (qGreen(p) * keep + 127) / 255,
                    qBlue(s) + (qBlue(p) * keep + 127) / 255, qAlpha(s) + (qAlpha(p) * keep + 127) / 255);
        }
      });
      continue;
    }
    const text::GlyphMask& mask = cache.mask(*g.face, pixelSize, g.glyph, g.phaseX, g.phaseY);
    const long long left = g.x + mask.x;
    const int from = static_cast<int>(std::max<long long>(0, -left));
    const int to = static_cast<int>(std::min<long long>(mask.width, width - left));
    rows(g.y + mask.y, mask.height, [&](int row, QRgb* dst) {
      const std::uint8_t* coverage = mask.alpha.data() + static_cast<std::size_t>(row) * mask.width;
      for (int column = from; column < to; ++column) {
        const int a = coverage[column];
        if (a == 0) {
          continue;
        }
        const int keep = 255 - a;
        QRgb& p = dst[left + column];
        p = qRgba((cr * a + qRed(p) * keep + 127) / 255, (cg * a + qGreen(p) * keep + 127) / 255,
                  (cb * a + qBlue(p) * keep + 127) / 255, (255 * a + qAlpha(p) * keep + 127) / 255);
      }
    });
  }
}

const QImage& LowerThirdBar::background(int height, QColor barColor, double opacity) {
  double alpha = clampedOpacity(opacity);
  std::tuple<int, QRgb, double> key{height, barColor.rgb(), alpha};
  if (key == backgroundKey_ && !background_.isNull()) {
    return background_;
  }
  text::LayerCanvas canvas(kWidth, height);
  if (!canvas.isValid()) {
    background_ = QImage();
    return background_;
  }
  QPainter& painter = canvas.painter();
  QColor fill = barColor;
  fill.setAlphaF(static_cast<float>(alpha));
  painter.fillRect(QRectF(0, 0, kWidth, height), fill);

  // Darkens the bottom edge and fades out upwards.
  QLinearGradient shading(QPointF(0, 0), QPointF(0, kShadingHeight));
  shading.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.28f));
  shading.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
  painter.fillRect(QRectF(0, 0, kWidth, kShadingHeight), shading);

  painter.fillRect(QRectF(0, height - kAccentHeight, kWidth, kAccentHeight), Qt::white);
  background_ = canvas.finish();
  backgroundKey_ = key;
  return background_;
}

double lowerThirdTextWidth(const QString& text, double fontSize) {
  return text::TextLine(text::Font::named(LowerThirdBar::kFontName, fontSize), text).typographicWidth();
}

}  // namespace vidlark
