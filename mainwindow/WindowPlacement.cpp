#include "mainwindow/WindowPlacement.h"

#include <QStringList>

#include <algorithm>

namespace vidlark::mainwindow::WindowPlacement {
namespace {

// The client size that fits the room, never below the minimum (a minimum larger than the screen wins).
QSize cut(QSize size, QSize minimum, const QRect& available, const QMargins& frame) {
  const int roomWidth = available.width() - frame.left() - frame.right();
  const int roomHeight = available.height() - frame.top() - frame.bottom();
  return QSize(std::max(minimum.width(), std::min(size.width(), roomWidth)),
               std::max(minimum.height(), std::min(size.height(), roomHeight)));
}

// The position along one axis that keeps [position - before, position + length + after] inside [low, high] where it
// can; a window longer than the room keeps its leading edge (title bar, left border) on screen.
int clampAxis(int position, int length, int before, int after, int low, int high) {
  const int farthest = high - after - length;
  const int nearest = low + before;
  return std::max(nearest, std::min(position, farthest));
}

}  // namespace

QRect centred(QSize size, QSize minimum, const QRect& available, const QMargins& frame) {
  const QSize client = cut(size, minimum, available, frame);
  const QRect room = available.marginsRemoved(frame);
  const QRect placed(room.left() + (room.width() - client.width()) / 2,
                     room.top() + (room.height() - client.height()) / 2, client.width(), client.height());
  // A client larger than the room still keeps its frame's top-left corner on screen.
  return fitted(placed, minimum, available, frame);
}

QRect fitted(const QRect& client, QSize minimum, const QRect& available, const QMargins& frame) {
  const QSize size = cut(client.size(), minimum, available, frame);
  // QRect's right() and bottom() are one less than the far edge; work with the far edges themselves.
  const int x = clampAxis(client.x(), size.width(), frame.left(), frame.right(), available.x(),
                          available.x() + available.width());
  const int y = clampAxis(client.y(), size.height(), frame.top(), frame.bottom(), available.y(),
                          available.y() + available.height());
  return QRect(QPoint(x, y), size);
}

QString storedText(const QRect& client) {
  return QStringLiteral("%1,%2,%3,%4").arg(client.x()).arg(client.y()).arg(client.width()).arg(client.height());
}

std::optional<QRect> fromStoredText(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 4) {
    return std::nullopt;
  }
  int values[4] = {};
  for (int index = 0; index < 4; ++index) {
    bool ok = false;
    values[index] = parts[index].trimmed().toInt(&ok);
    if (!ok) {
      return std::nullopt;
    }
  }
  if (values[2] <= 0 || values[3] <= 0) {
    return std::nullopt;
  }
  return QRect(values[0], values[1], values[2], values[3]);
}

}  // namespace vidlark::mainwindow::WindowPlacement
