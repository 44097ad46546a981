/*
 * Lays out and paints a preview of the lower-third bar. geometry() derives every size from the
 * preview rectangle and picks one content kind: nothing, placeholder, paused, static text or
 * marquee. marqueePositions() and staticTextX() turn that choice into left edges in points.
 * LowerThirdBarPreviewPainter measures with the same cached text lines it draws, paints the
 * stripe, bar fill, content and fade, and draws text copies into a device-pixel layer before
 * placing that layer on the painter.
 */
#include "lowerthird/LowerThirdBarPreviewView.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

#include "bar/LowerThirdBar.h"
#include "lowerthird/LowerThirdTexts.h"
#include "platform/text/Font.h"
#include "platform/text/LayerCanvas.h"
#include "platform/text/TextLine.h"
#include "settings/HexColor.h"

namespace vidlark::lowerthird {

namespace {

// Proportions of the camera bar, as fractions of the preview's own size.
constexpr double kStripeFraction = 0.035;
constexpr double kMinimumStripe = 1.5;
constexpr double kFontFraction = 0.46;
constexpr double kMarginFraction = 0.01875;  // 24 at a width of 1280
constexpr double kPlaceholderFontFraction = 0.7;
constexpr double kPlaceholderOpacity = 0.6;
constexpr double kFadeFraction = 0.12;
constexpr double kMinimumFade = 3;
constexpr double kFadeOpacity = 0.28;
// scrollSpeed applies unscaled at this width; distances scale by width / 1280, so a 640-wide
// preview moves half as many points per second and covers the same share of its width.
constexpr double kReferenceWidth = 1280;

// The text shadow: offset right and down, blur radius, opacity.
constexpr double kShadowDX = 0.5;
constexpr double kShadowDY = 1;
constexpr double kShadowBlur = 1.5;
constexpr double kShadowOpacity = 0.55;
// Room around the text area for its shadow.
constexpr double kStripPad = 4;
// Bound on the width cache; once full, the whole cache is dropped rather than single entries.
constexpr std::size_t kMaxWidths = 64;

QString separator() {
  return QString::fromUtf8(texts::kMarqueeSeparator.data(), static_cast<qsizetype>(texts::kMarqueeSeparator.size()));
}

QColor hexColor(const QString& hex) {
  return QColor(static_cast<QRgb>(HexColor::fromHexString(hex).rgb));
}

bool finite(double value) {
  return std::isfinite(value);
}

// The painter's scale from points to device pixels, when it only scales and moves.
double deviceScale(const QPainter& painter) {
  const QTransform t = painter.deviceTransform();
  // Only a pure uniform scale, with or without translation, gives one factor; rotation, shear or
  // unequal axes fall back to the device's pixel ratio.
  if (t.type() <= QTransform::TxScale && t.m11() > 0 && std::abs(t.m11() - t.m22()) < 1e-9) {
    return t.m11();
  }
  return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

}  // namespace

LowerThirdBarPreviewGeometry LowerThirdBarPreviewView::geometry(QSizeF size, const Measure& measure) const {
  const Measure& measureWith = measure ? measure : Measure(lowerThirdTextWidth);
  LowerThirdBarPreviewGeometry g;
  // Non-finite sizes become 0 and negative ones are clamped, so no NaN reaches the derived sizes.
  g.width = finite(size.width()) ? std::max(0.0, size.width()) : 0;
  g.height = finite(size.height()) ? std::max(0.0, size.height()) : 0;
  // Example: height 60 gives stripe 2.1, text area 57.9, font 26.634 and fade 6.948; width 1280
  // gives margins of 24 and 1232 available.
  g.stripeHeight = std::max(kStripeFraction * g.height, kMinimumStripe);
  g.textAreaHeight = g.height - g.stripeHeight;
  g.fontSize = kFontFraction * g.textAreaHeight;
  g.sideMargin = kMarginFraction * g.width;
  g.availableWidth = g.width - 2 * g.sideMargin;
  g.fadeHeight = std::max(kFadeFraction * g.textAreaHeight, kMinimumFade);
  g.trimmedText = text.trimmed();

  // Empty text wins over a frozen preview, and a frozen preview returns before any text is
  // measured.
  if (g.trimmedText.isEmpty()) {
    g.content = placeholder ? LowerThirdBarPreviewContent::placeholder : LowerThirdBarPreviewContent::nothing;
    return g;
  }
  if (previewFrozen) {
    g.content = LowerThirdBarPreviewContent::paused;
    return g;
  }
  g.textWidth = g.fontSize > 0 ? measureWith(g.trimmedText, g.fontSize) : 0;
  if (g.textWidth <= g.availableWidth && !alwaysScroll) {
    g.content = LowerThirdBarPreviewContent::staticText;
    return g;
  }
  g.cycleText = g.trimmedText + separator();
  g.cycleWidth = g.fontSize > 0 ? measureWith(g.cycleText, g.fontSize) : 0;
  // Without a measurable cycle (no usable font, a bar too low for text) there is nothing to repeat: the text
  // stands still rather than dividing by zero.
  if (!(g.cycleWidth > 0) || !finite(g.cycleWidth)) {
    g.cycleText.clear();
    g.cycleWidth = 0;
    g.content = LowerThirdBarPreviewContent::staticText;
    return g;
  }
  g.content = LowerThirdBarPreviewContent::marquee;
  return g;
}

std::vector<double> LowerThirdBarPreviewView::marqueePositions(double width, double cycleWidth, double scrollSpeed,
                                                               double referenceTime) {
  std::vector<double> positions;
  if (!(cycleWidth > 0) || !finite(cycleWidth) || !finite(width)) {
    return positions;
  }
  // Example: width 640, speed 100 and time 10 give a distance of 10 * 0.5 * 100 = 500; with
  // cycleWidth 300 the offset is 200, so copies start at 440, 140, -160 and -460.
  double distance = referenceTime * (width / kReferenceWidth) * scrollSpeed;
  double offset = finite(distance) ? std::fmod(distance, cycleWidth) : 0;
  // fmod keeps the sign of a negative distance (a negative speed); the first copy stays in (W - C, W].
  if (offset < 0) {
    offset += cycleWidth;
  }
  // The first copy ends past the right edge and the last starts at or before -cycleWidth, so every
  // point from 0 to width lies under some copy.
  for (double p = width - offset; p > -2 * cycleWidth; p -= cycleWidth) {
    positions.push_back(p);
  }
  return positions;
}

double LowerThirdBarPreviewView::staticTextX(const LowerThirdBarPreviewGeometry& g, LowerThirdTextAlignment alignment) {
  switch (alignment) {
    case LowerThirdTextAlignment::leading:
      return g.sideMargin;
    case LowerThirdTextAlignment::trailing:
      return g.width - g.sideMargin - g.textWidth;
    case LowerThirdTextAlignment::center:
      break;
  }
  return (g.width - g.textWidth) / 2;
}

double LowerThirdBarPreviewPainter::referenceTimeNow() {
  return LowerThirdBar::systemReferenceClock()();
}

double LowerThirdBarPreviewPainter::measure(const QString& text, double fontSize) {
  auto key = std::make_pair(text, fontSize);
  auto found = widths_.find(key);
  if (found != widths_.end()) {
    return found->second;
  }
  if (widths_.size() >= kMaxWidths) {
    widths_.clear();
  }
  // The renderer's measure (lowerThirdTextWidth), from a line kept for drawing too.
  double width = lines_.line(LowerThirdBar::kFontName, fontSize, text).typographicWidth();
  widths_.emplace(std::move(key), width);
  return width;
}

void LowerThirdBarPreviewPainter::paint(QPainter& painter, const QRectF& rect, const LowerThirdBarPreviewView& view,
                                        double referenceTime) {
  const LowerThirdBarPreviewGeometry g =
      view.geometry(rect.size(), [this](const QString& text, double size) { return measure(text, size); });
  if (g.width <= 0 || g.height <= 0) {
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const double scale = deviceScale(painter);
  const QColor textColor = hexColor(view.textColorHex);

  // The accent stripe is opaque white whatever the bar's opacity.
  painter.fillRect(QRectF(rect.left(), rect.top(), g.width, g.stripeHeight), Qt::white);
  const QRectF area(rect.left(), rect.top() + g.stripeHeight, g.width, std::max(0.0, g.textAreaHeight));
  QColor fill = hexColor(view.barColorHex);
  // barOpacity is clamped to [0, 1], and a non-finite one draws fully opaque.
  fill.setAlphaF(static_cast<float>(finite(view.barOpacity) ? std::clamp(view.barOpacity, 0.0, 1.0) : 1.0));
  painter.fillRect(area, fill);

  auto drawPlaceholderStyle = [&](const QString& message) {
    QFont font = QGuiApplication::font();
    // The placeholder uses 70% of the bar's font size in whole pixels, at least 1; font 26.634
    // gives 19.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(kPlaceholderFontFraction * g.fontSize))));
    font.setWeight(QFont::Medium);
    QColor color = textColor;
    color.setAlphaF(static_cast<float>(kPlaceholderOpacity));
    painter.setFont(font);
    painter.setPen(color);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Plain text, one line, whatever it holds.
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, message);
  };

  switch (g.content) {
    case LowerThirdBarPreviewContent::nothing:
      break;
    case LowerThirdBarPreviewContent::placeholder:
      drawPlaceholderStyle(view.placeholder.value_or(QString()));
      break;
    case LowerThirdBarPreviewContent::paused:
      drawPlaceholderStyle(
          QString::fromUtf8(texts::kPreviewPaused.data(), static_cast<qsizetype>(texts::kPreviewPaused.size())));
      break;
    case LowerThirdBarPreviewContent::staticText:
      // Lines are built at device-pixel size (fontSize * scale) for the layer, while positions
      // stay in points and are scaled in drawCopies.
      drawCopies(painter, area, lines_.line(LowerThirdBar::kFontName, g.fontSize * scale, g.trimmedText),
                 {LowerThirdBarPreviewView::staticTextX(g, view.alignment)}, scale, textColor, view.textShadowEnabled);
      break;
    case LowerThirdBarPreviewContent::marquee:
      drawCopies(painter, area, lines_.line(LowerThirdBar::kFontName, g.fontSize * scale, g.cycleText),
                 LowerThirdBarPreviewView::marqueePositions(g.width, g.cycleWidth, view.scrollSpeed, referenceTime),
                 scale, textColor, view.textShadowEnabled);
      break;
  }

  if (view.showBottomEdgeGradient && g.textAreaHeight > 0) {
    // The fade covers the bottom fadeHeight of the text area; intersected() clips it when its
    // minimum of 3 exceeds a very low area.
    const QRectF fade(area.left(), area.bottom() - g.fadeHeight, g.width, g.fadeHeight);
    QLinearGradient gradient(fade.topLeft(), fade.bottomLeft());
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, static_cast<float>(kFadeOpacity)));
    painter.fillRect(fade.intersected(area), gradient);
  }
  painter.restore();
}

void LowerThirdBarPreviewPainter::drawCopies(QPainter& painter, const QRectF& area, const text::TextLine& line,
                                             const std::vector<double>& lefts, double scale, QColor color,
                                             bool shadow) {
  if (line.isEmpty() || area.isEmpty() || !(scale > 0)) {
    return;
  }
  // A layer of the text area's device pixels, on the device's pixel grid; only the glyphs that fall in it are drawn.
  const double deviceLeft = std::round(area.left() * scale);
  const double deviceTop = std::round(area.top() * scale);
  const int width = static_cast<int>(std::ceil(area.right() * scale - deviceLeft));
  const int height = static_cast<int>(std::ceil(area.bottom() * scale - deviceTop));
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    return;
  }
  text::LayerCanvas canvas(width, height);
  if (!canvas.isValid()) {
    return;
  }
  color.setAlpha(255);
  text::TextStyle style;
  style.fill = color;
  // The line's box (ascent plus descent) is centred vertically in the area; the baseline on a whole device pixel.
  const double ascent = line.ascent();
  // Example: an area 57.9 high at scale 2 is 115.8 pixels; with ascent 40 and descent 10 the
  // baseline lies round(32.9 + 40) = 73 pixels from the top.
  const double baselineFromTop = std::round((area.height() * scale - (ascent + line.descent())) / 2 + ascent);
  // The origin is measured up from the layer's bottom, as the shadow's negated dy also reflects.
  const double originUp = height - baselineFromTop;
  auto draw = [&](text::LayerCanvas& layer) {
    for (double left : lefts) {
      layer.drawLine(line, QPointF(std::round(left * scale), originUp), style);
    }
  };
  if (shadow) {
    // Shadow offset and blur are given in points and scaled to pixels; the shadow region reaches
    // kStripPad points past each side so glyphs at the edges keep their shadows.
    canvas.drawWithShadow(text::Shadow{kShadowDX * scale, -kShadowDY * scale, kShadowBlur * scale,
                                       QColor::fromRgbF(0, 0, 0, static_cast<float>(kShadowOpacity))},
                          {-kStripPad * scale, 0, width + 2 * kStripPad * scale, static_cast<double>(height)}, draw);
  } else {
    draw(canvas);
  }
  QImage layer = canvas.finish();
  if (layer.isNull()) {
    return;
  }
  // With the pixel ratio set, the image's pixels map one to one onto device pixels, and deviceLeft
  // / scale puts its origin back on the rounded pixel.
  layer.setDevicePixelRatio(scale);
  painter.drawImage(QPointF(deviceLeft / scale, deviceTop / scale), layer);
}

}  // namespace vidlark::lowerthird
