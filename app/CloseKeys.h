#pragma once

class QWidget;

namespace vidlark {

// Escape and Ctrl+W, the desktop's keys for closing a window, close `window` while it or any of its children has
// the focus.
void closeOnStandardKeys(QWidget& window);

}  // namespace vidlark
