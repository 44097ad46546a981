#pragma once

class QWidget;

namespace vidlark {

// Escape and Ctrl+W, the desktop's keys for closing a window, close `window` while it or any of its children has
// the focus. Escape first closes an open popup (a combo box's list) or clears a search field that holds text.
void closeOnStandardKeys(QWidget& window);

}  // namespace vidlark
