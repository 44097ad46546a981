/*
 * Builds the 1280-wide lower-third bitmap for each frame. render takes a cached fill from
 * background, asks textFor for a prepared text, then either staticFrame lays that text onto a copy
 * of the fill once or scrollingFrame stitches the visible window from two bar-wide tiles made by
 * tile. layText does the pixel work, blending coverage maps onto 32-bit pixels by premultiplied
 * source-over. Texts made on the maker's thread come back through the shared mailbox, and every
 * stage is cached by a key of what it was drawn from.
 */
#include "bar/LowerThirdBar.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/text/LayerCanvas.h"
#include "settings/HexColor.h"

namespace vidlark {

namespace {

// Seconds from the Unix epoch to 1 January 2001 00:00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;
// Only the alpha of this colour is read: the shadow is always black.
const QColor kShadowColor = QColor::fromRgbF(0, 0, 0, 0.55f);
// Tiles kept for a scrolling text: the two a frame shows and the ones around them (a short cycle comes round to
// the same few).
constexpr std::size_t kKeptTiles = 4;

double clampedOpacity(double opacity) {
  return std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
}

// Rounds, then caps at 4096; non-finite or non-positive lifts give 0, so 36.4 becomes 36 and -5
// becomes 0.
int liftOf(double textLift) {
  const double lift = std::isfinite(textLift) ? std::round(textLift) : 0;
  return lift > 0 ? static_cast<int>(std::min(lift, 4096.0)) : 0;
}

// Rounds towards negative infinity for a positive divisor, unlike `/`: -1/4 gives -1, -4/4 gives
// -1, -5/4 gives -2.
long long floorDivide(long long value, long long by) {
  return value >= 0 ? value / by : -((-value + by - 1) / by);
}

// Source-over for one premultiplied channel: source 100, destination 200, keep 128 gives 100 +
// 25727/255 = 200.
int blend(int source, int destination, int keep) {
  return source + (destination * keep + 127) / 255;
}

// Lays copies of `text` onto `target` with their origins at the target's columns `origins`: every shadow first, then
// the glyphs in `colour`, then the colour glyphs, as the glyphs of one line are drawn.
void layText(QImage& target, const BarTextCoverage& text, const std::vector<long long>& origins, QRgb colour,
             bool shadow) {
  // An empty coverage or no copies leaves the target untouched.
  if (text.isEmpty() || origins.empty()) {
    return;
  }
  const int width = target.width(), height = target.height();
  std::uint8_t* bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  // Clips a rows x columns block at (origin, top) to the target: with left -10 and 50 columns,
  // columns 10 to 49 are visited. The row pointer is offset by left, possibly before the row
  // start, but only indices from..to are touched.
  auto eachRow = [&](long long origin, int top, int rows, int columns, const auto& row) {
    const long long left = origin;
    const int from = static_cast<int>(std::max<long long>(0, -left));
    const int to = static_cast<int>(std::min<long long>(columns, width - left));
    if (from >= to) {
      return;
    }
    for (int r = std::max(0, -top); r < rows && top + r < height; ++r) {
      row(r, reinterpret_cast<QRgb*>(bits + (top + r) * stride) + left, from, to);
    }
  };
  // All shadows go down before any glyph, so no copy's shadow darkens a neighbouring copy's
  // glyphs.
  if (shadow) {
    const int shade = qAlpha(kShadowColor.rgba());
    for (long long origin : origins) {
      eachRow(origin + text.left, text.top, text.height, text.width, [&](int r, QRgb* dst, int from, int to) {
        const std::uint8_t* coverage = text.shadow.data() + static_cast<std::size_t>(r) * text.width;
        for (int c = from; c < to; ++c) {
          if (coverage[c] == 0) {
            continue;
          }
          // The coverage is scaled by the shadow alpha; being black, the shadow only shrinks the
          // destination channels by keep.
          const int a = (coverage[c] * shade + 127) / 255, keep = 255 - a;
          const QRgb p = dst[c];
          dst[c] = qRgba(blend(0, qRed(p), keep), blend(0, qGreen(p), keep), blend(0, qBlue(p), keep),
                         blend(a, qAlpha(p), keep));
        }
      });
    }
  }
  // Only the RGB of the colour is used; every glyph pixel is drawn at its coverage alpha.
  const int cr = qRed(colour), cg = qGreen(colour), cb = qBlue(colour);
  for (long long origin : origins) {
    eachRow(origin + text.left, text.top, text.height, text.width, [&](int r, QRgb* dst, int from, int to) {
      const std::uint8_t* coverage = text.glyphs.data() + static_cast<std::size_t>(r) * text.width;
      for (int c = from; c < to; ++c) {
        const int a = coverage[c];
        if (a == 0) {
          continue;
        }
        const int keep = 255 - a;
        const QRgb p = dst[c];
        dst[c] = qRgba((cr * a + qRed(p) * keep + 127) / 255, (cg * a + qGreen(p) * keep + 127) / 255,
                       (cb * a + qBlue(p) * keep + 127) / 255, (255 * a + qAlpha(p) * keep + 127) / 255);
      }
    });
  }
  // Colour pictures go last with their own premultiplied pixels; fully transparent ones are
  // skipped.
  for (long long origin : origins) {
    for (const BarTextCoverage::Picture& picture : text.pictures) {
      eachRow(origin + picture.x, picture.y, picture.image.height(), picture.image.width(),
              [&](int r, QRgb* dst, int from, int to) {
                auto src = reinterpret_cast<const QRgb*>(picture.image.constScanLine(r));
                for (int c = from; c < to; ++c) {
                  const QRgb s = src[c];
                  const int keep = 255 - qAlpha(s);
                  if (keep == 255) {
                    continue;
                  }
                  const QRgb p = dst[c];
                  dst[c] = qRgba(blend(qRed(s), qRed(p), keep), blend(qGreen(s), qGreen(p), keep),
                                 blend(qBlue(s), qBlue(p), keep), blend(qAlpha(s), qAlpha(p), keep));
                }
              });
    }
  }
}

}  // namespace

// Shared by shared_ptr with each maker job, so a job that finishes after the bar is gone still
// writes into a live mailbox; the mutex guards the made list between the two threads.
struct LowerThirdBar::Mailbox {
  std::mutex mutex;
  std::vector<std::shared_ptr<const LowerThirdBarText>> made;
};

LowerThirdBarSettings LowerThirdBarSettings::read(const SharedSettings& settings) {
  LowerThirdBarSettings out;
  // A QColor built from a QRgb is opaque, so any transparency of the bar comes from the opacity
  // setting alone.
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

// Built once on first use; it separates the copies of a scrolling text.
const QString& LowerThirdBar::separator() {
  static const QString value = QString::fromUtf16(u"   \u2022   ");
  return value;
}

LowerThirdBar::LowerThirdBar(ReferenceClock clock, const text::FontTable& fonts, TextMaker maker)
    : clock_(std::move(clock)), fonts_(fonts), mailbox_(std::make_shared<Mailbox>()), maker_(std::move(maker)) {}

LowerThirdBar::~LowerThirdBar() = default;

LowerThirdBar::ReferenceClock LowerThirdBar::systemReferenceClock() {
  return [] {
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - kReferenceDateOffset;
  };
}

std::pair<long long, int> LowerThirdBar::quarterPixels(double value) {
  const long long quarters = std::llround(value * 4);
  const long long whole = floorDivide(quarters, 4);
  return {whole, static_cast<int>(quarters - whole * 4)};
}

double LowerThirdBar::quarterPixelValue(double value) {
  const auto [whole, phase] = quarterPixels(value);
  return static_cast<double>(whole) + phase / 4.0;
}

double LowerThirdBar::baselineY(double lift, const text::LineBounds& ink) {
  return lift + (kTextBandHeight - ink.height) / 2 - ink.y;
}

// Subtracting ink.x places the visible ink, not the pen origin; trailing and any other value fall
// through to the right-hand placement.
double LowerThirdBar::staticOriginX(LowerThirdTextAlignment alignment, const text::LineBounds& ink) {
  switch (alignment) {
    case LowerThirdTextAlignment::leading:
      return kSideMargin - ink.x;
    case LowerThirdTextAlignment::center:
      return (kWidth - ink.width) / 2 - ink.x;
    case LowerThirdTextAlignment::trailing:
      break;
  }
  return kWidth - kSideMargin - ink.width - ink.x;
}

// fmod keeps the sign, so a negative speed gives a negative offset. Speed 90 at tb 10.5 with cw
// 500: 945 mod 500 = 445.
double LowerThirdBar::scrollOffset(double speed, double tb, double cycleWidth) {
  const double travelled = (std::isfinite(speed) ? speed : 0) * tb;
  return std::isfinite(travelled) ? std::fmod(travelled, cycleWidth) : 0;
}

LowerThirdBarLayout LowerThirdBar::layout(const LowerThirdBarSettings& settings, double textLift, double tb,
                                          const text::FontTable& fonts) {
  LowerThirdBarLayout out;
  out.lift = liftOf(textLift);
  // The same height render gives its background.
  out.height = std::max(1, out.lift + kBandHeight);

  QString trimmed = settings.text.trimmed();
  if (trimmed.isEmpty()) {
    return out;
  }
  const text::Font font = text::Font::named(kFontName, kFontSize, fonts);
  text::TextLine line(font, trimmed);
  const text::LineBounds& bounds = line.opticalBounds();
  out.baselineY = baselineY(out.lift, bounds);

  // Scrolls when the ink is wider than 1232 pixels, or when forced.
  if (bounds.width > kScrollThreshold || settings.forceScroll) {
    text::TextLine cycle(font, trimmed + separator());
    double cw = cycle.typographicWidth();
    // A cycle narrower than a pixel (no usable font) would never fill the bar; it is drawn as static text.
    if (cw >= 1) {
      // Copies step left from the right edge by one cycle until past -2 cw: cw 500, offset 445,
      // ink x 0 gives 835, 335, -165 and -665.
      for (double x = kWidth - scrollOffset(settings.scrollSpeed, tb, cw) - cycle.opticalBounds().x; x > -2 * cw;
           x -= cw) {
        out.copiesX.push_back(x);
      }
      out.scrolling = true;
      out.line = std::move(cycle);
      return out;
    }
  }
  out.copiesX.push_back(staticOriginX(settings.alignment, bounds));
  out.line = std::move(line);
  return out;
}

// The bar is known to be on here, so only the safe-area setting decides the lift.
std::optional<QImage> LowerThirdBar::layer(const SharedSettings& settings) {
  if (!settings.plainBoolean(SharedSettingsKey::lowerThirdEnabled)) {
    return std::nullopt;
  }
  double lift = textLift(true, settings.lowerThirdGoogleMeetSafeArea());
  return render(LowerThirdBarSettings::read(settings), lift);
}

// Drains the mailbox on every call and takes only a made text equal to the one wanted now; results
// for texts no longer wanted are dropped, and the bar keeps showing shown_ meanwhile.
std::shared_ptr<const LowerThirdBarText> LowerThirdBar::textFor(const QString& trimmed) {
  if (trimmed.isEmpty()) {
    wanted_.clear();
    shown_.reset();
    return nullptr;
  }
  // A repeated frame of a pending text asks nothing more, and switching back to the shown text
  // queues no job.
  if (trimmed != wanted_) {
    wanted_ = trimmed;
    if (!shown_ || shown_->text() != trimmed) {
      ++textsAsked_;
      if (!maker_) {
        shown_ = LowerThirdBarText::make(trimmed, fonts_);
        return shown_;
      }
      maker_([mailbox = mailbox_, text = trimmed, fonts = &fonts_] {
        std::shared_ptr<const LowerThirdBarText> made = LowerThirdBarText::make(text, *fonts);
        std::lock_guard lock(mailbox->mutex);
        mailbox->made.push_back(std::move(made));
      });
    }
  }
  std::vector<std::shared_ptr<const LowerThirdBarText>> made;
  {
    std::lock_guard lock(mailbox_->mutex);
    made.swap(mailbox_->made);
  }
  for (auto& text : made) {
    if (text->text() == wanted_) {
      shown_ = std::move(text);
    }
  }
  return shown_;
}

QImage LowerThirdBar::render(const LowerThirdBarSettings& settings, double textLift) {
  const QImage& fill = background(std::max(1, liftOf(textLift) + kBandHeight), settings.barColor, settings.opacity);
  // Set before any return, so a null fill reports not opaque.
  lastOpaque_ = !fill.isNull() && backgroundOpaque_;
  if (fill.isNull()) {
    return QImage();
  }
  const std::shared_ptr<const LowerThirdBarText> text = textFor(settings.text.trimmed());
  if (!text) {
    return fill;
  }
  QColor textColor = settings.textColor;
  // Forcing full alpha keeps the frame and tile keys from differing by an alpha the drawing never
  // uses.
  textColor.setAlpha(255);
  return text->scrolls(settings.forceScroll) ? scrollingFrame(fill, text, settings, textColor.rgba(), clock_())
                                             : staticFrame(fill, text, settings, textColor.rgba());
}

QImage LowerThirdBar::staticFrame(const QImage& fill, const std::shared_ptr<const LowerThirdBarText>& text,
                                  const LowerThirdBarSettings& settings, QRgb textColor) {
  FrameKey key{text, fill.cacheKey(), textColor, settings.textShadow, static_cast<int>(settings.alignment), 0};
  if (key == lastKey_ && !lastFrame_.isNull()) {
    return lastFrame_;
  }
  // A copy, so the cached fill stays unchanged for later frames.
  QImage frame = fill.copy();
  if (frame.isNull()) {
    return QImage();
  }
  // Origin 0: the coverage's own left and top place the line for this alignment.
  layText(frame, text->line(settings.alignment), {0}, textColor, settings.textShadow);
  lastKey_ = std::move(key);
  lastFrame_ = frame;
  return frame;
}

QImage LowerThirdBar::scrollingFrame(const QImage& fill, const std::shared_ptr<const LowerThirdBarText>& text,
                                     const LowerThirdBarSettings& settings, QRgb textColor, double tb) {
  const LowerThirdBarText::Cycle& cycle = *text->cycle();
  // Copy 0 of the endless row has its origin at column 0 and stands at x = 1280 - offset - ink x in the bar: the
  // bar shows the row's columns from `first` on.
  const double offset = scrollOffset(settings.scrollSpeed, tb, cycle.width);
  // Speed 90 at tb 10.5 with cw 500 and ink x 0 gives offset 445 and first -835, so index -1 and
  // within 445: tile -1 columns 445 to 1279, then tile 0 columns 0 to 444.
  const long long first = std::llround(offset + cycle.inkX - kWidth);
  FrameKey key{text, fill.cacheKey(), textColor, settings.textShadow, -1, first};
  if (key == lastKey_ && !lastFrame_.isNull()) {
    return lastFrame_;
  }
  const long long index = floorDivide(first, kWidth);
  const int within = static_cast<int>(first - index * kWidth);
  const QImage left = tile(index, fill, text, textColor, settings.textShadow);
  QImage frame;
  // With within 0 the frame is one whole tile, returned without copying.
  if (within == 0 || left.isNull()) {
    frame = left;
  } else {
    const QImage right = tile(index + 1, fill, text, textColor, settings.textShadow);
    // The stitching buffer is reused, and made anew only when the fill's size or format changes.
    if (window_.size() != fill.size() || window_.format() != fill.format()) {
      window_ = QImage(fill.size(), fill.format());
    }
    // If no caller still holds the previous frame, window_ owns its data alone and bits() writes
    // in place; otherwise bits() detaches and the caller's image is left unchanged.
    lastFrame_ = QImage();  // so that the window's rows are written in place unless a caller still holds them
    if (right.isNull() || window_.isNull()) {
      return QImage();
    }
    std::uint8_t* bits = window_.bits();
    // Four bytes per pixel: with within 445, 3340 bytes come from the left tile and 1780 from the
    // right.
    const std::size_t leftBytes = static_cast<std::size_t>(kWidth - within) * 4, rightBytes = within * 4u;
    for (int row = 0; row < window_.height(); ++row) {
      std::uint8_t* dst = bits + row * window_.bytesPerLine();
      std::memcpy(dst, left.constScanLine(row) + within * 4, leftBytes);
      std::memcpy(dst + leftBytes, right.constScanLine(row), rightBytes);
    }
    frame = window_;
  }
  lastKey_ = std::move(key);
  lastFrame_ = frame;
  return frame;
}

QImage LowerThirdBar::tile(long long index, const QImage& fill, const std::shared_ptr<const LowerThirdBarText>& text,
                           QRgb textColor, bool shadow) {
  // A new text, fill, colour or shadow setting makes every kept tile stale.
  TileKey key{text, fill.cacheKey(), textColor, shadow};
  if (key != tileKey_) {
    tiles_.clear();
    tileKey_ = std::move(key);
  }
  if (auto found = tiles_.find(index); found != tiles_.end()) {
    return found->second;
  }
  // Keeps only neighbours of the wanted index: at index 7 with tiles 3 to 6 kept, only 6 stays.
  if (tiles_.size() >= kKeptTiles) {
    std::erase_if(tiles_, [index](const auto& kept) { return std::abs(kept.first - index) > 1; });
  }
  QImage made = fill.copy();
  if (made.isNull()) {
    return made;
  }
  // The copies whose drawing reaches into the tile's columns of the row; copy k has its origin at column k x cw.
  const LowerThirdBarText::Cycle& cycle = *text->cycle();
  const BarTextCoverage& coverage = cycle.coverage;
  const long long start = index * kWidth;
  std::vector<long long> origins;
  // A loose range by floor and ceil; each copy is then tested exactly. cw 500 with coverage at 0
  // and 500 wide: index 0 tries k = -1 to 3 and keeps 0, 1 and 2.
  const long long from = static_cast<long long>(std::floor((start - coverage.left - coverage.width) / cycle.width));
  const long long to = static_cast<long long>(std::ceil((start + kWidth - coverage.left) / cycle.width));
  for (long long k = from; k <= to; ++k) {
    // Each copy starts on a whole pixel, relative to the tile's first column.
    const long long origin = std::llround(static_cast<double>(k) * cycle.width) - start;
    if (origin + coverage.left < kWidth && origin + coverage.left + coverage.width > 0) {
      origins.push_back(origin);
    }
  }
  layText(made, coverage, origins, textColor, shadow);
  tiles_.emplace(index, made);
  return made;
}

const QImage& LowerThirdBar::background(int height, QColor barColor, double opacity) {
  // The cache key holds the clamped alpha, so opacities beyond 1 share one bitmap.
  double alpha = clampedOpacity(opacity);
  std::tuple<int, QRgb, double> key{height, barColor.rgb(), alpha};
  if (key == backgroundKey_ && !background_.isNull()) {
    return background_;
  }
  text::LayerCanvas canvas(kWidth, height);
  // The key is left as it was, so the next frame tries to make the canvas again.
  if (!canvas.isValid()) {
    background_ = QImage();
    return background_;
  }
  QPainter& painter = canvas.painter();
  QColor fill = barColor;
  // Only the fill carries the opacity; the shading and accent are drawn over it as they are.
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
  // The fill lies under everything, and nothing laid over an opaque pixel makes it less so.
  backgroundOpaque_ = !background_.isNull() && qAlpha(background_.pixel(0, background_.height() / 2)) == 255;
  return background_;
}

// The bar's font name at the given size, with no trimming and no separator.
double lowerThirdTextWidth(const QString& text, double fontSize) {
  return text::TextLine(text::Font::named(LowerThirdBar::kFontName, fontSize), text).typographicWidth();
}

}  // namespace vidlark
