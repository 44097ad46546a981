/*
 * Paints the colour-wheel icon and builds the strip of quick-colour buttons that write a hex
 * string into a bound setting. makeSwatchStrip makes one ColorSwatchButton for each entry of
 * quickColorSwatches, in order, and each button gets its own copy of `picked`. A button parses its
 * hex once into fill_ for painting, and on a click it stores the hex and then calls `picked`.
 */
#include "mainwindow/QuickColorSwatches.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QPainterPath>

#include "settings/HexColor.h"

namespace vidlark::mainwindow {

void paintColorWheelIcon(QPainter& painter, const QRectF& frame, const QColor& primary) {
  const QRectF wheel(frame.center().x() - 8, frame.center().y() - 8, 16, 16);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The hues run clockwise on screen from 3 o'clock: red, yellow below it, green, cyan at 9 o'clock, blue,
  // purple and back to red. A conical gradient runs counter-clockwise, so the stops are laid from its end.
  QConicalGradient hues(wheel.center(), 0);
  const std::array<QColor, 7> stops = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(0x80, 0x00, 0x80),
                                       Qt::red};
  for (std::size_t i = 0; i < stops.size(); ++i) {
    // Positions run from 1 down to 0: red is at 1, yellow at 5/6, green at 4/6, and red again at
    // 0, so both ends of the circle meet in red.
    hues.setColorAt(1.0 - static_cast<double>(i) / (stops.size() - 1), stops[i]);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(hues);
  painter.drawEllipse(wheel);
  QColor edge = primary;
  edge.setAlphaF(0.3f);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(edge, 1));
  // The circle is inset by half a pixel so the 1-point pen lies inside the wheel rather than
  // straddling its edge.
  painter.drawEllipse(wheel.adjusted(0.5, 0.5, -0.5, -0.5));
  painter.restore();
}

ColorSwatchButton::ColorSwatchButton(const QuickColorSwatch& swatch, settings::BoundSetting<QString>& color,
                                     std::function<void()> picked, QWidget* parent)
    : QAbstractButton(parent) {
  const HexColor rgb = HexColor::fromHexString(QString::fromLatin1(swatch.hex));
  fill_ =
      QColor::fromRgbF(static_cast<float>(rgb.red()), static_cast<float>(rgb.green()), static_cast<float>(rgb.blue()));
  setToolTip(QString::fromLatin1(swatch.name));
  setAccessibleName(QString::fromLatin1(swatch.name));
  setFixedSize(26, 26);
  setCursor(Qt::PointingHandCursor);
  const QString hex = QString::fromLatin1(swatch.hex);
  // The setting is held by reference, so it must outlive the button. The hex is copied and
  // `picked` is moved in, and an empty `picked` is skipped.
  connect(this, &QAbstractButton::clicked, this, [&color, hex, picked = std::move(picked)] {
    color = hex;
    if (picked) {
      picked();
    }
  });
}

void ColorSwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill_);
  painter.drawEllipse(QRectF(rect()));
  QColor edge = palette().color(QPalette::PlaceholderText);
  edge.setAlphaF(0.4f);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(edge, 1));
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

QWidget* makeSwatchStrip(settings::BoundSetting<QString>& color, std::function<void()> picked, QWidget* parent) {
  auto* strip = new QWidget(parent);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  for (const QuickColorSwatch& swatch : quickColorSwatches) {
    row->addWidget(new ColorSwatchButton(swatch, color, picked, strip));
  }
  return strip;
}

}  // namespace vidlark::mainwindow
