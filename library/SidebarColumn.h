#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

#include "library/OverlayLibraryItem.h"

class QFileDialog;
class QLabel;
class QMenu;
class QMessageBox;

namespace vidlark::library {

class AddImageFromURLPopover;
class DropWell;
class LibraryList;
class LibrarySidebarState;
class OverlayLibraryController;
class RenameFolderSheet;
class RenameItemSheet;
class SearchField;
class SidebarBottomBar;

// The library's column in the main window: the drop well, the error line and the search row on top, the list with
// its empty states, the bottom bar, the Add Image from URL popover, the two rename sheets and the delete-folder
// confirmation. It works on the window's record (`state`) and reaches the rest of the program only through the
// controller's selection and editing operations. The list's selection and the controller's selectedID follow each
// other in both directions; neither handler runs for the values present when the column is made.
class SidebarColumn : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 200;
  static constexpr int kIdealWidth = 240;

  struct Options {
    // Shows files selected in the file manager and reports later whether anything showed them; empty: the
    // desktop's file manager.
    std::function<void(const QList<QUrl>& files, std::function<void(bool shown)> done)> showInFileManager;
  };

  SidebarColumn(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent = nullptr);
  SidebarColumn(OverlayLibraryController& controller, LibrarySidebarState& state, Options options,
                QWidget* parent = nullptr);
  ~SidebarColumn() override;

  QSize sizeHint() const override;

  LibraryList* list() const { return list_; }
  DropWell* dropWell() const { return dropWell_; }
  SearchField* searchField() const { return searchField_; }
  SidebarBottomBar* bottomBar() const { return bottomBar_; }
  QLabel* errorLabel() const { return errorLabel_; }
  AddImageFromURLPopover* urlPopover() const { return popover_; }
  // The empty-library or no-results view, or null while neither shows.
  QWidget* emptyStateOverlay() const;
  QString emptyStateTitle() const;
  QString emptyStateDescription() const;
  // What is presented at the moment (null when nothing is).
  RenameFolderSheet* renameFolderSheet() const;
  RenameItemSheet* renameItemSheet() const;
  QMessageBox* deleteFolderDialog() const;
  QFileDialog* importer() const;

  // The context menus, built for the item or folder as it is now; the caller owns them.
  std::unique_ptr<QMenu> itemContextMenu(const OverlayLibraryItem& item);
  std::unique_ptr<QMenu> folderContextMenu(const OverlayFolder& folder);

  // The bottom bar's New Folder, and the item menu's New Folder…: a folder named "New Folder", then its rename sheet.
  void createFolder();
  void newFolderForItem(const OverlayLibraryItem& item);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void syncSelectionFromRowTag();
  void syncRowTagFromSelection();
  void showError();
  void showEmptyState();
  void presentRenameItem();
  void presentRenameFolder();
  void presentDeleteFolder();
  void presentImporter();
  void presentURLEntry();
  void fillMoveToFolderMenu(QMenu& menu, const OverlayLibraryItem& item);

  OverlayLibraryController& controller_;
  LibrarySidebarState& state_;
  Options options_;
  DropWell* dropWell_;
  QLabel* errorLabel_;
  SearchField* searchField_;
  LibraryList* list_;
  QWidget* overlay_;
  QLabel* overlayIcon_;
  QLabel* overlayTitle_;
  QLabel* overlayDescription_;
  SidebarBottomBar* bottomBar_;
  AddImageFromURLPopover* popover_;
  QPointer<RenameFolderSheet> renameFolderSheet_;
  QPointer<RenameItemSheet> renameItemSheet_;
  QPointer<QMessageBox> deleteFolderDialog_;
  QPointer<QFileDialog> importer_;
};

}  // namespace vidlark::library
