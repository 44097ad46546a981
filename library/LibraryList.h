#pragma once

#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeWidget>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/LibraryRow.h"
#include "library/OverlayLibraryItem.h"

namespace vidlark::library {

class LibrarySidebarState;
class OverlayLibraryController;

// The sidebar's list: the All Items group and one group per folder, or while a search is active a flat list of
// the matches. Rows are selected by their tags (the state's selectedRowTag); item rows can be dragged onto other
// item rows (reorder), folder rows and folder groups (filing), and folder groups can be dragged to reorder them.
// The list is rebuilt from the controller on every change of its lists; the selection is kept as a tag, so a
// rebuild never drops or changes it.
class LibraryList : public QTreeWidget {
  Q_OBJECT

 public:
  enum class RowKind { allItemsHeader, folderHeader, allItemsRow, folderRow, searchRow, emptyFolderText };
  enum Role { kindRole = Qt::UserRole + 1, tagRole, itemRole, folderRole };

  static constexpr const char* folderMimeType = "application/x-vidlark-folder-id";

  LibraryList(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent = nullptr);

  // Drops, as the rows and groups take them; true when accepted.
  bool dropOnAllItemsRow(const QStringList& values, const QUuid& target);
  bool dropIntoFolder(const QStringList& values, const std::optional<QUuid>& before, const QUuid& folder);
  // Moves the folders at the source positions to the destination position (counted before the move) and saves.
  void moveFolders(const QList<int>& sources, int destination);
  void setFolderExpanded(const QUuid& folder, bool isExpanded);

  // Rows by tag, headers by folder (none: All Items); null when not shown.
  QTreeWidgetItem* rowWithTag(const QString& tag) const;
  QTreeWidgetItem* groupHeader(const std::optional<QUuid>& folder) const;
  static RowKind kind(const QTreeWidgetItem* row);
  static std::optional<QUuid> itemIDOf(const QTreeWidgetItem* row);
  static std::optional<QUuid> folderIDOf(const QTreeWidgetItem* row);

  // The row the pointer is over (its trash button shows), or null.
  QTreeWidgetItem* hoveredRow() const;
  LibraryRow rowFor(const OverlayLibraryItem& item);
  QRect trashRect(const QTreeWidgetItem* row) const;

  // What a drop at a viewport position would do; used by the drag feedback and the drop itself.
  bool acceptsDrop(const QMimeData* mime, const QPoint& position) const;
  bool performDrop(const QMimeData* mime, const QPoint& position);

  void rebuild();

 signals:
  void itemMenuRequested(const vidlark::library::OverlayLibraryItem& item, const QPoint& globalPosition);
  void folderMenuRequested(const vidlark::library::OverlayFolder& folder, const QPoint& globalPosition);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QTreeWidgetItem* addRow(QTreeWidgetItem* parent, RowKind kind, const OverlayLibraryItem* item,
                          const OverlayFolder* folder, const QString& tag);
  void highlightSelectedTag();
  void selectionChangedByUser();
  void applyExpansionFromState();
  void expansionChangedByUser(QTreeWidgetItem* row, bool expanded);
  void setHovered(QTreeWidgetItem* row);
  void startRowDrag(QTreeWidgetItem* row);
  // The folder position a folder drop at this viewport position lands on.
  int folderDropDestination(const QPoint& position) const;

  OverlayLibraryController& controller_;
  LibrarySidebarState& state_;
  bool updating_ = false;
  QPersistentModelIndex hovered_;
  QPersistentModelIndex pressed_;
  QPoint pressPosition_;
  QPersistentModelIndex trashPressed_;
  std::optional<int> folderDropLine_;  // the insertion line shown while a folder is dragged
};

}  // namespace vidlark::library
