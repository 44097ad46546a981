/*
 * Finds the library's selected item by scanning its items for the selected identifier, and tells
 * whether that item is a video.
 */
#include "mainwindow/LibrarySelection.h"

#include "library/OverlayLibraryController.h"

namespace vidlark::mainwindow {

std::optional<library::OverlayLibraryItem> selectedLibraryItem(const library::OverlayLibraryController& library) {
  if (!library.selectedID()) {
    return std::nullopt;
  }
  for (const library::OverlayLibraryItem& item : library.items()) {
    // A linear scan; if identifiers repeat, the first match wins.
    if (item.id == *library.selectedID()) {
      return item;
    }
  }
  return std::nullopt;
}

bool isVideoSelected(const library::OverlayLibraryController& library) {
  const std::optional<library::OverlayLibraryItem> item = selectedLibraryItem(library);
  return item && item->kind == library::OverlayLibraryItemKind::video;
}

}  // namespace vidlark::mainwindow
