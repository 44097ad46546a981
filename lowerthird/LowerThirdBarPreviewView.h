#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/text/TextLineCache.h"
#include "settings/LowerThirdTextAlignment.h"

namespace vidlark::lowerthird {

// What the bar preview shows in its text area.
enum class LowerThirdBarPreviewContent { nothing, placeholder, paused, staticText, marquee };

// Every measure of the bar preview at one size, in points from the preview's top-left corner.
struct LowerThirdBarPreviewGeometry {
  double width = 0;
  double height = 0;
  double stripeHeight = 0;
  double textAreaHeight = 0;
  double fontSize = 0;
  double sideMargin = 0;
  double availableWidth = 0;
  QString trimmedText;
  double textWidth = 0;
  LowerThirdBarPreviewContent content = LowerThirdBarPreviewContent::nothing;
  // The marquee's cycle: the text followed by the separator, and its width (0 unless the content is the marquee).
  QString cycleText;
  double cycleWidth = 0;
  double fadeHeight = 0;
};

// An imitation of the camera's lower-third bar at whatever size its host gives it, from plain values the host
// chose (it reads no settings and no services). Its proportions are fractions of its own size, so at a width W it
// looks like the 1280-wide camera bar scaled by W/1280; the scroll speed is in points per second for a 1280-wide
// bar, as stored.
//
// The record only describes the drawing; LowerThirdBarPreviewPainter draws it, with the marquee's phase taken from
// the time handed in, so a host drives the animation with a timer of its own (or none: the phase follows the
// clock, not a counter).
struct LowerThirdBarPreviewView {
  QString text;
  QString barColorHex = QStringLiteral("188A8A");
  QString textColorHex = QStringLiteral("FFFFFF");
  double barOpacity = 1.0;
  LowerThirdTextAlignment alignment = LowerThirdTextAlignment::center;
  double scrollSpeed = 90;
  bool textShadowEnabled = true;
  // Shown when the text is empty; without one the bar stands alone.
  std::optional<QString> placeholder;
  bool showBottomEdgeGradient = false;
  bool alwaysScroll = false;
  // The paused message instead of any non-empty text (no animation at all).
  bool previewFrozen = false;

  // Width in points of a text in the bar's font at a size.
  using Measure = std::function<double(const QString& text, double fontSize)>;

  // `measure` defaults to the renderer's own text measure.
  LowerThirdBarPreviewGeometry geometry(QSizeF size, const Measure& measure = {}) const;

  // True when, at this size, the drawing changes with time: a host runs its repaint timer only then.
  bool isAnimating(QSizeF size) const { return geometry(size).content == LowerThirdBarPreviewContent::marquee; }

  // The left edges of the marquee's copies at time `referenceTime` (seconds since 1 January 2001 UTC), from the
  // first, in (W - C, W], leftwards one cycle apart while greater than -2C. Nothing for a cycle not above 0.
  static std::vector<double> marqueePositions(double width, double cycleWidth, double scrollSpeed,
                                              double referenceTime);

  // Where the static text's left edge stands for the alignment.
  static double staticTextX(const LowerThirdBarPreviewGeometry& geometry, LowerThirdTextAlignment alignment);

  bool operator==(const LowerThirdBarPreviewView&) const = default;
};

// Draws bar previews. Keeps the laid-out lines of the last texts, and draws only the glyphs that fall in the bar,
// from cached glyph images, so that a marquee tick costs a fill and the glyphs that show, however long the text;
// one painter per host, used on the GUI thread.
class LowerThirdBarPreviewPainter {
 public:
  // Paints `view` into `rect` of `painter` with the marquee at `referenceTime` (seconds since 1 January 2001 UTC).
  // Leaves the painter's state as it found it.
  void paint(QPainter& painter, const QRectF& rect, const LowerThirdBarPreviewView& view, double referenceTime);

  // The measure the painter lays out with: the renderer's, remembered for the last texts asked.
  double measure(const QString& text, double fontSize);

  // Lines kept laid out.
  std::size_t lineCount() const { return lines_.size(); }

  // The current time on the marquee's clock.
  static double referenceTimeNow();

 private:
  // Draws `line` at each left edge (points from the text area's left) onto the text area, vertically centred.
  void drawCopies(QPainter& painter, const QRectF& area, const text::TextLine& line, const std::vector<double>& lefts,
                  double scale, QColor color, bool shadow);

  text::TextLineCache lines_{6};
  std::map<std::pair<QString, double>, double> widths_;
};

}  // namespace vidlark::lowerthird
