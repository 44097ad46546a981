/*
 * Paints the chosen state of a segmented-picker button. Unchecked segments are drawn entirely by
 * QToolButton. A checked segment is painted by hand as a rounded rectangle in the highlight
 * colour, with a darker outline, centred highlighted text and, when focused, the style's focus
 * frame.
 */
#include "app/SegmentButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

namespace vidlark {

SegmentButton::SegmentButton(const QString& text, QWidget* parent) : QToolButton(parent) {
  setText(text);
  setCheckable(true);
  // An expanding horizontal policy lets the segments of one row share its width.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentButton::paintEvent(QPaintEvent* event) {
  if (!isChecked()) {
    QToolButton::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A disabled checked segment is drawn in the palette's disabled colours, so it still looks
  // inactive.
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  QPainterPath face;
  // The half-pixel inset puts the 1-pixel outline on pixel centres inside the widget, keeping it
  // sharp and unclipped.
  face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.fillPath(face, palette().color(group, QPalette::Highlight));
  // darker(125) makes the outline one step darker than the fill.
  painter.strokePath(face, QPen(palette().color(group, QPalette::Highlight).darker(125), 1));
  painter.setPen(palette().color(group, QPalette::HighlightedText));
  painter.setFont(font());
  // TextShowMnemonic turns an & in the text into an underlined shortcut letter instead of drawing
  // it.
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The focus frame is inset 3 pixels, so it sits inside the rounded face.
    focus.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace vidlark
