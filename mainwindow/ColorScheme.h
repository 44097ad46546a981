#pragma once

#include <QPalette>

class QWidget;

namespace vidlark::mainwindow {

// The two appearances of the application's windows over the Fusion style. Windows follow the stored appearance
// setting only, never the desktop's theme.
QPalette lightPalette();
QPalette darkPalette();
// Gives the window (and so its children and its sheets) the palette of the scheme.
void applyColorScheme(QWidget& window, bool dark);

}  // namespace vidlark::mainwindow
