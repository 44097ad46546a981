#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "library/OverlayLibraryItem.h"

namespace vidlark::mainwindow {

// The main window's view state: what its sections share while the window is open, in memory only. A window
// opened again starts from these defaults (the presets from the stored list).
struct ContentViewState {
  // The library sidebar.
  bool isDropTargeted = false;
  bool showImporter = false;
  bool showURLEntry = false;
  QString urlText;
  std::optional<library::OverlayLibraryItem> renamingItem;
  QString renameText;
  // The lower-third controls.
  QStringList lowerThirdPresets;
  bool showManagePresets = false;
  bool showQuickColors = false;
  // The video panel.
  bool showPiPSettings = false;
  bool isScrubbingVideoProgress = false;
  double scrubbedVideoProgress = 0;
  // The library sidebar again.
  std::optional<library::OverlayFolder> renamingFolder;
  QString folderRenameText;
  std::optional<library::OverlayFolder> folderPendingDelete;
  std::optional<QString> selectedRowTag;
  bool showQuickTextColors = false;
  QString librarySearchText;
  // The floating-image controls.
  bool showQuickBorderColor = false;
  // The lower-third text field has the keyboard focus.
  bool lowerThirdTextFieldFocused = false;
};

}  // namespace vidlark::mainwindow
