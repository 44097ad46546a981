/*
 * Round colour swatch buttons, a strip of them built from texts::kQuickColorSwatches, a popup that
 * shows the strip, and a small painted colour wheel with an icon made from it. Each swatch reports
 * its hex string through the picked callback; the popover stores the pick and closes, and it emits
 * closed on every hide, whether a colour was picked or the popup was dismissed.
 */
#include "lowerthird/ColorSwatch.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>

#include "lowerthird/LowerThirdStyle.h"
#include "settings/HexColor.h"

namespace vidlark::lowerthird {

namespace {

constexpr int kWheelSize = 16;
constexpr int kStripSpacing = 10;
constexpr int kStripPadding = 10;

}  // namespace

ColorSwatchButton::ColorSwatchButton(const texts::ColorSwatch& swatch, QWidget* parent)
    : QAbstractButton(parent),
      hex_(style::text(swatch.hex)),
      colour_(QColor(static_cast<QRgb>(HexColor::fromHexString(hex_).rgb))) {
  setToolTip(style::text(swatch.name));
  // The swatch's name serves as both the tooltip and the accessible name.
  setAccessibleName(toolTip());
  setFixedSize(kDiameter, kDiameter);
  setCursor(Qt::PointingHandCursor);
}

void ColorSwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel and one pixel smaller than the button, so the 1-pixel edge falls on
  // pixel centres inside the widget.
  const QRectF circle(0.5, 0.5, kDiameter - 1, kDiameter - 1);
  painter.setBrush(colour_);
  QColor edge = style::secondary(palette());
  // The edge is the secondary colour at 40% of its own alpha.
  edge.setAlphaF(edge.alphaF() * 0.4f);
  painter.setPen(QPen(edge, 1));
  painter.drawEllipse(circle);
}

QWidget* makeSwatchStrip(std::function<void(const QString& hex)> picked, QWidget* parent) {
  auto* strip = new QWidget(parent);
  auto* row = new QHBoxLayout(strip);
  row->setSpacing(kStripSpacing);
  row->setContentsMargins(kStripPadding, kStripPadding, kStripPadding, kStripPadding);
  for (const texts::ColorSwatch& swatch : texts::kQuickColorSwatches) {
    auto* button = new ColorSwatchButton(swatch, strip);
    // Each button captures its own hex by value; with the strip as context, the connection ends
    // when the strip is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, strip, [picked, hex = button->hex()] { picked(hex); });
    row->addWidget(button);
  }
  return strip;
}

QuickColorPopover::QuickColorPopover(std::function<void(const QString& hex)> store, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(makeSwatchStrip(
      [this, store = std::move(store)](const QString& hex) {
        // The colour is stored before the popover closes.
        store(hex);
        close();
      },
      this));
}

void QuickColorPopover::popupBelow(QWidget* anchor) {
  adjustSize();
  // Placed with its top-left corner at the anchor's bottom-left corner, in screen coordinates.
  move(anchor->mapToGlobal(QPoint(0, anchor->height())));
  show();
}

ColorSwatchButton* QuickColorPopover::swatch(const QString& hex) const {
  // The first button whose hex equals the given text, compared exactly; null when none does.
  for (ColorSwatchButton* button : findChildren<ColorSwatchButton*>()) {
    if (button->hex() == hex) {
      return button;
    }
  }
  return nullptr;
}

void QuickColorPopover::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  emit closed();
}

void paintColorWheel(QPainter& painter, const QRectF& frame, const QColor& primary) {
  // The wheel is always kWheelSize across and centred in the frame, whatever the frame's size.
  const QRectF circle(frame.center().x() - kWheelSize / 2.0, frame.center().y() - kWheelSize / 2.0, kWheelSize,
                      kWheelSize);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The hues run clockwise on screen from 3 o'clock: red, yellow below it, green, cyan at 9 o'clock, blue,
  // purple and back to red. A conical gradient runs counter-clockwise, so the stops are laid from its end.
  QConicalGradient wheel(circle.center(), 0);
  const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(0x80, 0x00, 0x80), Qt::red};
  for (int i = 0; i < 7; ++i) {
    // Stop i sits at 1 − i/6, so red is at 1.0, yellow at 5/6 and the last red at 0; both ends are
    // red, so the gradient's seam shows no edge.
    wheel.setColorAt(1.0 - i / 6.0, stops[i]);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(wheel);
  painter.drawEllipse(circle);
  QColor outline = primary;
  outline.setAlphaF(0.3f);
  painter.setPen(QPen(outline, 1));
  painter.setBrush(Qt::NoBrush);
  // The outline is inset half a pixel so its 1-pixel pen stays inside the filled circle.
  painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
  painter.restore();
}

QIcon colorWheelIcon(const QColor& primary) {
  QIcon icon;
  // Two pixmaps, 16 and 32 pixels across, both marked as 16 logical pixels; the painter scales the
  // 16-pixel frame by the ratio, and QIcon picks the one that suits the screen.
  for (int scale : {1, 2}) {
    QPixmap pixmap(kWheelSize * scale, kWheelSize * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintColorWheel(painter, QRectF(0, 0, kWheelSize, kWheelSize), primary);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace vidlark::lowerthird
