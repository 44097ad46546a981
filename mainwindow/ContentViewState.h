#pragma once

#include <QString>
#include <QStringList>

namespace vidlark::mainwindow {

// The main window's view state: what its sections share while the window is open, in memory only. A window
// opened again starts from these defaults (the presets from the stored list). The sidebar keeps its part of the
// record in its own state object (library::LibrarySidebarState).
struct ContentViewState {
  // The lower-third controls.
  QStringList lowerThirdPresets;
  bool showManagePresets = false;
  bool showQuickColors = false;
  bool showQuickTextColors = false;
  // The video panel.
  bool showPiPSettings = false;
  bool isScrubbingVideoProgress = false;
  double scrubbedVideoProgress = 0;
  // The floating-image controls.
  bool showQuickBorderColor = false;
  // The lower-third text field has the keyboard focus.
  bool lowerThirdTextFieldFocused = false;
};

}  // namespace vidlark::mainwindow
