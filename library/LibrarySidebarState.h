#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "library/OverlayLibraryItem.h"
#include "settings/SharedSettings.h"

namespace vidlark::library {

// The main window's record that the sidebar column reads and writes: the view state (reset whenever the window is
// made, so one object per window) and the two settings that survive relaunches, read from and written to the
// app-group suite at once. Every setter emits its signal only on a real change; the stored pair also signals when
// someone else writes the suite.
class LibrarySidebarState : public QObject {
  Q_OBJECT

 public:
  explicit LibrarySidebarState(SharedSettings suite = SharedSettings(), QObject* parent = nullptr);

  const std::optional<QString>& selectedRowTag() const { return selectedRowTag_; }
  void setSelectedRowTag(const std::optional<QString>& tag);

  const QString& librarySearchText() const { return librarySearchText_; }
  void setLibrarySearchText(const QString& text);

  const std::optional<OverlayLibraryItem>& renamingItem() const { return renamingItem_; }
  void setRenamingItem(const std::optional<OverlayLibraryItem>& item);
  const QString& renameText() const { return renameText_; }
  void setRenameText(const QString& text);

  const std::optional<OverlayFolder>& renamingFolder() const { return renamingFolder_; }
  void setRenamingFolder(const std::optional<OverlayFolder>& folder);
  const QString& folderRenameText() const { return folderRenameText_; }
  void setFolderRenameText(const QString& text);

  const std::optional<OverlayFolder>& folderPendingDelete() const { return folderPendingDelete_; }
  void setFolderPendingDelete(const std::optional<OverlayFolder>& folder);

  bool showURLEntry() const { return showURLEntry_; }
  void setShowURLEntry(bool show);
  const QString& urlText() const { return urlText_; }
  void setUrlText(const QString& text);

  bool isDropTargeted() const { return isDropTargeted_; }
  void setDropTargeted(bool targeted);
  bool showImporter() const { return showImporter_; }
  void setShowImporter(bool show);

  // libraryAllItemsExpanded, default true.
  bool allItemsExpanded() const;
  void setAllItemsExpanded(bool expanded);
  // libraryCollapsedFolderIDs, default "".
  QString collapsedFolderIDsRaw() const;
  void setCollapsedFolderIDsRaw(const QString& raw);

  const SharedSettings& suite() const { return suite_; }

 signals:
  void selectedRowTagChanged();
  void librarySearchTextChanged();
  void renamingItemChanged();
  void renameTextChanged();
  void renamingFolderChanged();
  void folderRenameTextChanged();
  void folderPendingDeleteChanged();
  void showURLEntryChanged();
  void urlTextChanged();
  void isDropTargetedChanged();
  void showImporterChanged();
  void allItemsExpandedChanged();
  void collapsedFolderIDsRawChanged();

 private:
  SharedSettings suite_;
  std::optional<QString> selectedRowTag_;
  QString librarySearchText_;
  std::optional<OverlayLibraryItem> renamingItem_;
  QString renameText_;
  std::optional<OverlayFolder> renamingFolder_;
  QString folderRenameText_;
  std::optional<OverlayFolder> folderPendingDelete_;
  bool showURLEntry_ = false;
  QString urlText_;
  bool isDropTargeted_ = false;
  bool showImporter_ = false;
};

}  // namespace vidlark::library
