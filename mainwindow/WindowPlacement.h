#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace vidlark::mainwindow {

// Where a top-level window stands on a screen. Rectangles are the window's client area; `frame` is what the window
// manager adds around it (title bar, borders), so that the whole window, frame included, stays inside the screen's
// available area (the screen less its panels). A window is never made smaller than its `minimum`.
namespace WindowPlacement {

// Room for a window manager's frame before the real one is known (before the window is first shown): a title bar
// and thin borders.
inline constexpr QMargins kEstimatedFrame{4, 32, 4, 8};

// The client area for a window that would like `size`, cut to the room in `available` and centred there.
QRect centred(QSize size, QSize minimum, const QRect& available, const QMargins& frame);

// `client` cut to the room in `available` and moved only as far as needed to bring its frame inside.
QRect fitted(const QRect& client, QSize minimum, const QRect& available, const QMargins& frame);

// The stored form of a client area, "x,y,width,height"; nothing for text that is not four whole numbers with a
// positive width and height.
QString storedText(const QRect& client);
std::optional<QRect> fromStoredText(const QString& text);

}  // namespace WindowPlacement

}  // namespace vidlark::mainwindow
