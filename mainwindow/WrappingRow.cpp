/*
 * A QLayout that flows its items left to right and wraps to a new line when the width runs out; it
 * owns the QLayoutItem pointers held in items_. Size queries and setGeometry all go through
 * arrange, which gathers lines from the items' size hints against the width and moves the items
 * only when asked, so heightForWidth and lineCount measure exactly what setGeometry places. Empty
 * items (hidden widgets) are skipped everywhere and take no spacing.
 */
#include "mainwindow/WrappingRow.h"

#include <QWidget>

#include <algorithm>

namespace vidlark::mainwindow {

WrappingRow::WrappingRow(int horizontalSpacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), lineSpacing_(lineSpacing) {
  // Zero margins put the row's edges on its parent's edges.
  setContentsMargins(0, 0, 0, 0);
}

WrappingRow::~WrappingRow() {
  // takeAt returns null once items_ is empty, which ends the loop; each item is deleted here
  // because the layout owns it.
  while (QLayoutItem* item = takeAt(0)) {
    delete item;
  }
}

void WrappingRow::addItem(QLayoutItem* item) {
  items_.append(item);
  // Drops cached geometry so the parent layout measures again.
  invalidate();
}

QLayoutItem* WrappingRow::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* WrappingRow::takeAt(int index) {
  if (index < 0 || index >= items_.size()) {
    return nullptr;
  }
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

int WrappingRow::heightForWidth(int width) const {
  // The rectangle's height is unused; arrange reads only the width and stacks lines downward.
  return arrange(QRect(0, 0, width, 0), false);
}

int WrappingRow::lineCount(int width) const {
  int lines = 0;
  arrange(QRect(0, 0, width, 0), false, &lines);
  return lines;
}

// The widest and the tallest single item, since at a narrow width each item can stand on a line of
// its own.
QSize WrappingRow::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) {
    if (!item->isEmpty()) {
      size = size.expandedTo(item->minimumSize());
    }
  }
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrappingRow::sizeHint() const {
  // One line: every item side by side.
  int width = 0;
  int height = 0;
  int shown = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) {
      continue;
    }
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
    ++shown;
  }
  // Gaps only between shown items: three items add two gaps, zero or one item add none.
  width += std::max(0, shown - 1) * horizontalSpacing_;
  const QMargins margins = contentsMargins();
  return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void WrappingRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int WrappingRow::arrange(const QRect& rect, bool apply, int* lines) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  // Lines are gathered first, so that each can be centred on its own height.
  struct Line {
    int first = 0;
    int end = 0;
    int height = 0;
  };
  QList<Line> gathered;
  Line line;
  int x = 0;
  for (int index = 0; index < items_.size(); ++index) {
    const QLayoutItem* item = items_.at(index);
    if (item->isEmpty()) {
      continue;
    }
    const QSize hint = item->sizeHint();
    // A line breaks only once it holds an item, so an item wider than the area still gets a line
    // instead of leaving empty lines. With width 100, spacing 10 and three items 40 wide: 40, then
    // 90, then 140 > 100 breaks, giving two lines.
    if (line.end > line.first && x + horizontalSpacing_ + hint.width() > area.width()) {
      gathered.append(line);
      // The new line is empty (end equals first) until the steps below put the current item in it.
      line = Line{index, index, 0};
      x = 0;
    }
    if (line.end == line.first) {
      line.first = index;
      x = hint.width();
    } else {
      x += horizontalSpacing_ + hint.width();
    }
    line.end = index + 1;
    line.height = std::max(line.height, hint.height());
  }
  if (line.end > line.first) {
    gathered.append(line);
  }

  int y = area.y();
  for (const Line& each : gathered) {
    int left = area.x();
    for (int index = each.first; index < each.end; ++index) {
      QLayoutItem* item = items_.at(index);
      if (item->isEmpty()) {
        continue;
      }
      const QSize hint = item->sizeHint();
      if (apply) {
        // Centred on the line's height: a 20-high item on a 30-high line sits 5 lower.
        item->setGeometry(QRect(QPoint(left, y + (each.height - hint.height()) / 2), hint));
      }
      left += hint.width() + horizontalSpacing_;
    }
    y += each.height + lineSpacing_;
  }
  if (lines) {
    *lines = static_cast<int>(gathered.size());
  }
  // y has run one lineSpacing_ past the last line, so that gap is taken back; with no lines the
  // height is just the margins.
  const int used = gathered.isEmpty() ? 0 : y - lineSpacing_ - area.y();
  const QMargins margins = contentsMargins();
  return used + margins.top() + margins.bottom();
}

}  // namespace vidlark::mainwindow
