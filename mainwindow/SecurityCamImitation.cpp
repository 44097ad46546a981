/*
 * Imitates a security-camera picture. prepare() tints and vignettes the picture once into tinted_.
 * compose(t) returns a copy of it with a shadowed readout at its top-left: the camera name, REC
 * with a blinking dot, the date and the time. compose needs prepare to run first. It keeps the
 * last readout with a key made of its texts, so it redraws only when the date, time or dot
 * changes.
 */
#include "mainwindow/SecurityCamImitation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewColorMatrix.h"
#include "mainwindow/PreviewDateFormatters.h"
#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewReadout.h"
#include "mainwindow/StillImitation.h"

namespace vidlark::mainwindow {

namespace {

// These are the layer margin, the gap between rows, the REC dot's size and the gap after the dot,
// in points.
constexpr double kPadding = 8;
constexpr double kRowSpacing = 4;
constexpr double kDot = 9;
constexpr double kDotGap = 5;

}  // namespace

SecurityCamImitation::SecurityCamImitation() : font_(text::Font::named("Menlo-Bold", 18)) {}

QImage SecurityCamImitation::readout(const text::Font& font, const QString& date, const QString& time, bool dot) {
  const QColor color = previewRgb(0.8, 0.95, 0.85);
  const double line = PreviewReadout::lineHeight(font);
  const double row = std::max(line, kDot);
  const QString cam = QStringLiteral("CAM 01");
  const QString rec = QStringLiteral("REC");
  const double width =
      std::max({PreviewReadout::textWidth(cam, font), kDot + kDotGap + PreviewReadout::textWidth(rec, font),
                PreviewReadout::textWidth(date, font), PreviewReadout::textWidth(time, font)});
  // Room beyond the padding for the shadow's offset and spread.
  const QSize size(static_cast<int>(std::ceil(2 * kPadding + width + 6)),
                   static_cast<int>(std::ceil(2 * kPadding + 3 * line + row + 3 * kRowSpacing + 6)));
  // The readout has four rows from the top. With a line height of 22, the REC row is max(22, 9) =
  // 22 and the layer is 16 + 66 + 22 + 12 + 6 = 122 high. The dot and its label are centred in
  // that row.
  return PreviewReadout::layer(size, text::Shadow{1.5, 1.5, 1.5, previewRgb(0, 0, 0, 0.8)}, [&](PreviewReadout& r) {
    double y = kPadding;
    r.text(cam, font, QPointF(kPadding, y), color);
    y += line + kRowSpacing;
    if (dot) {
      r.disc(QRectF(kPadding, y + 0.5 * (row - kDot), kDot, kDot), previewColor(PreviewColor::red));
    }
    r.text(rec, font, QPointF(kPadding + kDot + kDotGap, y + 0.5 * (row - line)), color);
    y += row + kRowSpacing;
    r.text(date, font, QPointF(kPadding, y), color);
    y += line + kRowSpacing;
    r.text(time, font, QPointF(kPadding, y), color);
  });
}

void SecurityCamImitation::prepare(const QImage& picture) {
  tinted_ = PreviewColorMatrix().saturation(0.15).multiply(0.75, 0.9, 0.93).apply(picture);
  applyVignette(tinted_, PreviewVignette{0.55, 30, 220});
}

QImage SecurityCamImitation::compose(double t) {
  const QString date = formattedClockText(previewDateFormatter(), t);
  const QString time = formattedClockText(previewTimeFormatter(), t);
  const bool dot = recDotVisible(t);
  const QString key = date + u'|' + time + (dot ? u'1' : u'0');
  // The null check builds the readout on the first call.
  if (key != readoutKey_ || readout_.isNull()) {
    readout_ = readout(font_, date, time, dot);
    readoutKey_ = key;
  }
  // The picture is copied so compositing never touches the cached tinted picture.
  QImage out = tinted_.copy();
  composite(out, readout_, QPointF(0, 0));
  return out;
}

}  // namespace vidlark::mainwindow
