/*
 * Implements the sidebar's per-window state. Plain fields change through setters built on assign.
 * Two persisted values live only in the shared settings suite and are read from it on every call.
 * Writes to those two go to the suite, and their change signals come back through the store's
 * changed signal rather than from the setter, so writes made anywhere reach the same signals. With
 * no suite, the persisted setters return without writing and the two persisted signals are never
 * connected.
 */
#include "library/LibrarySidebarState.h"

#include "settings/SharedSettingsKey.h"

namespace vidlark::library {

namespace {

// Compares before assigning, so a setter repeated with the same value emits nothing. For
// optionals, two empty ones compare equal, and full ones compare by their contents.
template <typename T, typename Signal>
void assign(LibrarySidebarState* state, T& field, const T& value, Signal signal) {
  if (field == value) {
    return;
  }
  field = value;
  // The signal arrives as a pointer to member, so one helper serves every setter.
  emit(state->*signal)();
}

}  // namespace

LibrarySidebarState::LibrarySidebarState(SharedSettings suite, QObject* parent)
    : QObject(parent), suite_(std::move(suite)) {
  // Without a suite there is nothing to listen to.
  if (suite_.suite()) {
    connect(suite_.suite().get(), &settings::SettingsStore::changed, this, [this](const QString& key) {
      // Changes to any other key in the suite are ignored.
      if (key == SharedSettingsKey::libraryAllItemsExpanded) {
        emit allItemsExpandedChanged();
      } else if (key == SharedSettingsKey::libraryCollapsedFolderIDs) {
        emit collapsedFolderIDsRawChanged();
      }
    });
  }
}

void LibrarySidebarState::setSelectedRowTag(const std::optional<QString>& tag) {
  assign(this, selectedRowTag_, tag, &LibrarySidebarState::selectedRowTagChanged);
}

void LibrarySidebarState::setLibrarySearchText(const QString& text) {
  assign(this, librarySearchText_, text, &LibrarySidebarState::librarySearchTextChanged);
}

void LibrarySidebarState::setRenamingItem(const std::optional<OverlayLibraryItem>& item) {
  assign(this, renamingItem_, item, &LibrarySidebarState::renamingItemChanged);
}

void LibrarySidebarState::setRenameText(const QString& text) {
  assign(this, renameText_, text, &LibrarySidebarState::renameTextChanged);
}

void LibrarySidebarState::setRenamingFolder(const std::optional<OverlayFolder>& folder) {
  assign(this, renamingFolder_, folder, &LibrarySidebarState::renamingFolderChanged);
}

void LibrarySidebarState::setFolderRenameText(const QString& text) {
  assign(this, folderRenameText_, text, &LibrarySidebarState::folderRenameTextChanged);
}

void LibrarySidebarState::setFolderPendingDelete(const std::optional<OverlayFolder>& folder) {
  assign(this, folderPendingDelete_, folder, &LibrarySidebarState::folderPendingDeleteChanged);
}

void LibrarySidebarState::setShowURLEntry(bool show) {
  assign(this, showURLEntry_, show, &LibrarySidebarState::showURLEntryChanged);
}

void LibrarySidebarState::setUrlText(const QString& text) {
  assign(this, urlText_, text, &LibrarySidebarState::urlTextChanged);
}

void LibrarySidebarState::setDropTargeted(bool targeted) {
  assign(this, isDropTargeted_, targeted, &LibrarySidebarState::isDropTargetedChanged);
}

void LibrarySidebarState::setShowImporter(bool show) {
  assign(this, showImporter_, show, &LibrarySidebarState::showImporterChanged);
}

bool LibrarySidebarState::allItemsExpanded() const {
  // Not cached: each call reads the suite, and true is used when the key is unset.
  return suite_.readTypedBoolean(SharedSettingsKey::libraryAllItemsExpanded, true);
}

void LibrarySidebarState::setAllItemsExpanded(bool expanded) {
  if (!suite_.suite()) {
    return;
  }
  // The store signals a real change, which reaches allItemsExpandedChanged above.
  suite_.suite()->setBool(SharedSettingsKey::libraryAllItemsExpanded, expanded);
}

QString LibrarySidebarState::collapsedFolderIDsRaw() const {
  // Returned raw. Any parsing into folder ids happens in the caller, and an unset key reads as an
  // empty string.
  return suite_.readString(SharedSettingsKey::libraryCollapsedFolderIDs, QString());
}

void LibrarySidebarState::setCollapsedFolderIDsRaw(const QString& raw) {
  if (!suite_.suite()) {
    return;
  }
  // As with the flag above, the change signal comes from the store, not from here.
  suite_.suite()->setString(SharedSettingsKey::libraryCollapsedFolderIDs, raw);
}

}  // namespace vidlark::library
