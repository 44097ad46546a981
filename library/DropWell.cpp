/*
 * Paints a dashed, rounded drop target that turns blue while the state's isDropTargeted is true,
 * and repaints whenever that flag changes. Drags that carry URLs set the flag on entry and clear
 * it on leave or drop, and a drop emits filesDropped with the URLs. A left press followed by a
 * left release inside the widget emits clicked.
 */
#include "library/DropWell.h"

#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/SidebarStyle.h"
#include "platform/desktop/Symbols.h"

namespace vidlark::library {

namespace style = sidebar_style;

DropWell::DropWell(LibrarySidebarState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // qOverload selects the argument-less update among QWidget's overloads.
  connect(&state_, &LibrarySidebarState::isDropTargetedChanged, this, qOverload<>(&QWidget::update));
}

QSize DropWell::sizeHint() const {
  // Height is 60 + 2 × 8 = 76; only the width differs from the minimum.
  return QSize(200, kHeight + 2 * kPadding);
}

QSize DropWell::minimumSizeHint() const {
  return QSize(120, kHeight + 2 * kPadding);
}

void DropWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The padding around the well is filled with the bar material too.
  painter.fillRect(rect(), style::barMaterial(palette()));

  const bool targeted = state_.isDropTargeted();
  const QColor colour = targeted ? style::systemBlue() : style::secondary(palette());
  // The border lies inside the shape: a 2-point line centred 1 point in.
  const QRectF well = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
  QPainterPath shape;
  shape.addRoundedRect(well.adjusted(1, 1, -1, -1), 7, 7);
  if (targeted) {
    painter.fillPath(shape, style::withAlpha(style::systemBlue(), 0.08));
  }
  QPen pen(colour, 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setDashPattern({2.5, 2.5});  // in line widths: 5 on, 5 off
  painter.setPen(pen);
  painter.drawPath(shape);

  // The label: the symbol, then two centred lines of caption text.
  const QFont font = style::caption(this->font());
  const QFontMetrics metrics(font);
  const QString first = messages::dropWellFirstLine();
  const QString second = messages::dropWellSecondLine();
  // The icon is a square two pixels taller than one text line.
  const int iconSide = metrics.height() + 2;
  const int textWidth = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
  const int textHeight = metrics.height() * 2;
  // The icon, a 6-pixel gap and the wider of the two lines form one block that is centred in the
  // well.
  const int totalWidth = iconSide + 6 + textWidth;
  // Example: well centre x 100 and a total width of 120 put the block's left edge at 40.
  const QPointF origin(well.center().x() - totalWidth / 2.0, well.center().y() - textHeight / 2.0);
  const qreal ratio = devicePixelRatioF();
  // The image is rendered in device pixels and tagged with the ratio so it draws at iconSide
  // logical pixels; iconSide 16 at ratio 2 gives a 32 × 32 image.
  QImage icon =
      desktop::symbolImage(QStringLiteral("arrow.down.doc"), (QSizeF(iconSide, iconSide) * ratio).toSize(), colour);
  icon.setDevicePixelRatio(ratio);
  painter.drawImage(QPointF(origin.x(), well.center().y() - iconSide / 2.0), icon);
  painter.setFont(font);
  painter.setPen(colour);
  // The text box starts just after the icon and the gap.
  const QRectF textRect(origin.x() + iconSide + 6, origin.y(), textWidth + 1, textHeight);
  painter.drawText(textRect, Qt::AlignCenter, first + QLatin1Char('\n') + second);
}

void DropWell::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms a click, so a release that began elsewhere or with another button emits
  // nothing.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void DropWell::mouseReleaseEvent(QMouseEvent* event) {
  // The whole padded rectangle counts.
  if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  pressed_ = false;
  event->accept();
}

void DropWell::dragEnterEvent(QDragEnterEvent* event) {
  // A drag without URLs is ignored on entry and never targets the well.
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  state_.setDropTargeted(true);
  event->acceptProposedAction();
}

void DropWell::dragMoveEvent(QDragMoveEvent* event) {
  // Each move is accepted again.
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void DropWell::dragLeaveEvent(QDragLeaveEvent* event) {
  // Leaving clears the blue state.
  state_.setDropTargeted(false);
  event->accept();
}

void DropWell::dropEvent(QDropEvent* event) {
  // A drop ends the drag without a leave event, so the flag is cleared here as well.
  state_.setDropTargeted(false);
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  // A drop with an empty URL list is accepted but emits nothing.
  if (!urls.isEmpty()) {
    emit filesDropped(urls);
  }
}

}  // namespace vidlark::library
