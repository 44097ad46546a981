/*
 * Paints a QLabel's text itself as one elided line, while its size hints let a layout shrink it to
 * nothing yet ask for the full text width.
 */
#include "lowerthird/ElidedLabel.h"

#include <QPainter>

#include "platform/text/TextLine.h"

namespace vidlark::lowerthird {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // With an Ignored horizontal policy the layout may give any width, even below the text's, and
  // paintEvent elides to whatever width it gets.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
  return QSize(0, fontMetrics().height());
}

QSize ElidedLabel::sizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(text()), fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QRect area = contentsRect();
  // One line: newlines, tabs and the other control characters show as spaces.
  const QString shown = fontMetrics().elidedText(text::TextLine::displayText(text()), Qt::ElideRight, area.width());
  painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

}  // namespace vidlark::lowerthird
