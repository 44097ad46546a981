#pragma once

#include <optional>

#include "library/OverlayLibraryItem.h"

namespace vidlark::library {
class OverlayLibraryController;
}

namespace vidlark::mainwindow {

// The library's selected item: the first entry whose identifier is the selected one, or nothing (no selection, or
// one whose item is no longer in the list).
std::optional<library::OverlayLibraryItem> selectedLibraryItem(const library::OverlayLibraryController& library);

// True exactly while the selected item is a video.
bool isVideoSelected(const library::OverlayLibraryController& library);

}  // namespace vidlark::mainwindow
