#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>
#include <QUuid>

#include <optional>

#include "library/LibraryListModel.h"
#include "library/OverlayLibraryItem.h"

namespace vidlark::library {

class LibraryListDelegate;
class LibrarySidebarState;
class OverlayLibraryController;

// The sidebar's list on screen, over a LibraryListModel drawn by a LibraryListDelegate. It keeps the highlighted
// row and the open groups in step with the state (the state's selectedRowTag, allItemsExpanded and collapsed
// folders) in both directions, shows the trash button of the row under the pointer, starts row drags, and
// shows where a dragged folder group would land; what a drop does is the model's.
class LibraryList : public QTreeView {
  Q_OBJECT

 public:
  using RowKind = LibraryListModel::RowKind;

  LibraryList(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent = nullptr);

  LibraryListModel& listModel() const { return *model_; }
  LibraryListDelegate& delegate() const { return *delegate_; }

  void setFolderExpanded(const QUuid& folder, bool isExpanded);

  // Rows by tag, headers by folder (none: All Items); invalid when not shown.
  QModelIndex rowWithTag(const QString& tag) const { return model_->indexWithTag(tag); }
  QModelIndex groupHeader(const std::optional<QUuid>& folder) const { return model_->groupHeader(folder); }

  // The item row the pointer is over (its trash button shows), or invalid.
  QModelIndex hoveredRow() const { return hovered_; }
  QRect trashRect(const QModelIndex& row) const;

  // What a drop at a viewport position would do; used by the drag feedback and the drop itself.
  bool acceptsDrop(const QMimeData* mime, const QPoint& position) const;
  bool performDrop(const QMimeData* mime, const QPoint& position);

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
  struct Rebuild {
    int scroll = 0;
    bool hovered = false;
  };
  void modelAboutToBeReset();
  void modelWasReset();
  void highlightSelectedTag();
  void selectionChangedByUser();
  void applyExpansionFromState();
  void expansionChangedByUser(const QModelIndex& row, bool expanded);
  void requestMenu(const QPoint& position);
  void setHovered(const QModelIndex& row);
  void startRowDrag(const QModelIndex& row);
  // The folder position a folder drop at this viewport position lands on.
  int folderDropDestination(const QPoint& position) const;

  OverlayLibraryController& controller_;
  LibrarySidebarState& state_;
  LibraryListModel* model_;
  LibraryListDelegate* delegate_;
  // Set while the list itself changes the highlight or the open groups, so that the handlers of the user's
  // changes do not write them back.
  bool updating_ = false;
  Rebuild rebuild_;
  QPersistentModelIndex hovered_;
  QPersistentModelIndex pressed_;
  QPoint pressPosition_;
  QPersistentModelIndex trashPressed_;
  std::optional<int> folderDropLine_;  // the insertion line shown while a folder is dragged
};

}  // namespace vidlark::library
