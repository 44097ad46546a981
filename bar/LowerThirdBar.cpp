#include "bar/LowerThirdBar.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/text/LayerCanvas.h"
#include "settings/HexColor.h"

namespace vidlark {

namespace {

// Seconds from the Unix epoch to 1 January 2001 00:00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;
// Room around the text's ink for the shadow (offset 1, -2 and blur 3).
constexpr int kStripMargin = 8;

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
  const text::LineBounds& ink = placed.line.opticalBounds();
  if (!placed.line.isEmpty() && !ink.isEmpty()) {
    // The text goes onto a layer of the rows its ink (and shadow) can reach, drawn from the glyphs that fall in the
    // bar: what a frame costs does not grow with the text.
    const int bottom = static_cast<int>(std::floor(static_cast<double>(baseY) + ink.y)) - kStripMargin;
    const int top = static_cast<int>(std::ceil(static_cast<double>(baseY) + 1 + ink.maxY())) + kStripMargin;
    text::LayerCanvas canvas(kWidth, top - bottom);
    const double originY = static_cast<double>(baseY - bottom) + phaseY / 4.0;
    text::TextStyle style;
    style.fill = textColor;
    auto drawCopies = [&](text::LayerCanvas& layer) {
      for (const auto& [baseX, phaseX] : std::get<6>(key)) {
        if (baseX > kWidth + kStripMargin || static_cast<double>(baseX) + ink.maxX() + kStripMargin < 0) {
          continue;
        }
        layer.drawLine(placed.line, QPointF(static_cast<double>(baseX) + phaseX / 4.0, originY), style);
      }
    };
    if (settings.textShadow) {
      canvas.drawWithShadow(text::Shadow{1, -2, 3, QColor::fromRgbF(0, 0, 0, 0.55f)},
                            {-kStripMargin, 0, kWidth + 2.0 * kStripMargin, static_cast<double>(top - bottom)},
                            drawCopies);
    } else {
      drawCopies(canvas);
    }
    const QImage layer = canvas.finish();
    if (!layer.isNull()) {
      QPainter painter(&frame);
      painter.drawImage(QPoint(0, placed.height - top), layer);
    }
  }
  lastKey_ = std::move(key);
  lastFrame_ = frame;
  return frame;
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
