/*
 * Shows LibraryListModel in a QTreeView and keeps two things in step with LibrarySidebarState: the
 * selected row tag, and which groups are expanded (All Items plus a set of collapsed folder IDs).
 * updating_ stops changes the list makes itself from being written back to the state. A model
 * reset saves the scroll position and hover, then reapplies selection, expansion and hover. Mouse
 * handling adds a trash hit area on item rows, defers selection to the button release and starts
 * row drags itself. Drops either move items onto folders or reorder folder groups; a blue line
 * marks where a dragged group would go.
 */
#include "library/LibraryList.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include "library/LibraryListDelegate.h"
#include "library/LibrarySidebarState.h"
#include "library/OverlayLibraryController.h"
#include "library/SidebarStyle.h"
#include "library/SidebarTags.h"

namespace vidlark::library {

namespace style = sidebar_style;

namespace {

bool isFolderDrag(const QMimeData* mime) {
  // A null mime counts as no folder drag.
  return mime != nullptr && mime->hasFormat(QString::fromLatin1(LibraryListModel::folderMimeType));
}

}  // namespace

LibraryList::LibraryList(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent)
    : QTreeView(parent),
      controller_(controller),
      state_(state),
      model_(new LibraryListModel(controller, state, this)),
      delegate_(new LibraryListDelegate(*this, controller)) {
  header()->hide();
  setModel(model_);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setMouseTracking(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setIndentation(14);
  setAnimated(false);
  setAcceptDrops(true);
  // Drags arrive at the viewport, which must take them itself.
  viewport()->setAcceptDrops(true);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The tree's own indicator is off; paintEvent draws the folder line instead.
  setDropIndicatorShown(false);
  setContextMenuPolicy(Qt::CustomContextMenu);

  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &LibraryList::modelAboutToBeReset);
  connect(model_, &QAbstractItemModel::modelReset, this, &LibraryList::modelWasReset);
  // Thumbnails change only pixels, not rows, so a repaint is enough.
  connect(&controller_, &OverlayLibraryController::thumbnailsChanged, viewport(), [this] { viewport()->update(); });
  connect(&state_, &LibrarySidebarState::selectedRowTagChanged, this, &LibraryList::highlightSelectedTag);
  connect(&state_, &LibrarySidebarState::allItemsExpandedChanged, this, &LibraryList::applyExpansionFromState);
  connect(&state_, &LibrarySidebarState::collapsedFolderIDsRawChanged, this, &LibraryList::applyExpansionFromState);
  // The same slot also fires for selections made by highlightSelectedTag; updating_ filters those.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &LibraryList::selectionChangedByUser);
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& row) { expansionChangedByUser(row, true); });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& row) { expansionChangedByUser(row, false); });
  connect(this, &QWidget::customContextMenuRequested, this, &LibraryList::requestMenu);
  // The post-reset sync runs once for the initial contents.
  modelWasReset();
}

void LibraryList::modelAboutToBeReset() {
  // A reset drops persistent indexes, so the scroll value and whether a row was hovered are saved
  // beforehand.
  rebuild_ = Rebuild{verticalScrollBar()->value(), hovered_.isValid()};
}

void LibraryList::modelWasReset() {
  const bool searching = isSearching(state_.librarySearchText());
  // While searching, rows show no expand decoration and the stored expansion is not applied.
  setRootIsDecorated(!searching);
  if (!searching) {
    applyExpansionFromState();
  }
  highlightSelectedTag();
  // The scroll value is restored after expansion, so the content height it refers to is back.
  verticalScrollBar()->setValue(rebuild_.scroll);
  if (rebuild_.hovered) {
    // The old hovered index is gone, so hover is found again from the cursor position.
    setHovered(indexAt(viewport()->mapFromGlobal(QCursor::pos())));
  }
  rebuild_ = Rebuild{};
}

void LibraryList::requestMenu(const QPoint& position) {
  const QModelIndex row = indexAt(position);
  if (!row.isValid()) {
    return;
  }
  const QPoint global = viewport()->mapToGlobal(position);
  // Only item rows and folder headers offer menus; other rows and empty space do nothing.
  if (LibraryListModel::isItemRow(LibraryListModel::kind(row))) {
    if (const OverlayLibraryItem* item = model_->item(row)) {
      emit itemMenuRequested(*item, global);
    }
  } else if (LibraryListModel::kind(row) == RowKind::folderHeader) {
    if (const OverlayFolder* folder = model_->folder(row)) {
      emit folderMenuRequested(*folder, global);
    }
  }
}

void LibraryList::highlightSelectedTag() {
  // The rollback sets updating_ for this scope and restores it afterwards, so the selection change
  // made here is not written back.
  const QScopedValueRollback<bool> updating(updating_, true);
  const auto& tag = state_.selectedRowTag();
  const QModelIndex row = tag ? rowWithTag(*tag) : QModelIndex();
  if (row.isValid()) {
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
  } else {
    // A tag that no row shows (a folder row while searching, a row inside a closed group) stays the selection;
    // the list merely shows no highlight for it.
    clearSelection();
  }
}

void LibraryList::selectionChangedByUser() {
  if (updating_) {
    return;
  }
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (selected.isEmpty()) {
    state_.setSelectedRowTag(std::nullopt);
  } else {
    // Single selection means the first index is the selected row; its tag is stored.
    state_.setSelectedRowTag(selected.front().data(LibraryListModel::tagRole).toString());
  }
}

void LibraryList::applyExpansionFromState() {
  const QScopedValueRollback<bool> updating(updating_, true);
  const QSet<QUuid> collapsed = collapsedFolderIDs(state_.collapsedFolderIDsRaw());
  // Only top-level rows are group headers.
  for (int i = 0; i < model_->rowCount(); ++i) {
    const QModelIndex row = model_->index(i, 0);
    if (LibraryListModel::kind(row) == RowKind::allItemsHeader) {
      setExpanded(row, state_.allItemsExpanded());
    } else if (LibraryListModel::kind(row) == RowKind::folderHeader) {
      // Folders are expanded unless their ID is in the collapsed set.
      setExpanded(row, !collapsed.contains(*LibraryListModel::folderIDOf(row)));
    }
  }
}

void LibraryList::expansionChangedByUser(const QModelIndex& row, bool expanded) {
  if (updating_) {
    return;
  }
  if (LibraryListModel::kind(row) == RowKind::allItemsHeader) {
    state_.setAllItemsExpanded(expanded);
  } else if (LibraryListModel::kind(row) == RowKind::folderHeader) {
    setFolderExpanded(*LibraryListModel::folderIDOf(row), expanded);
  }
}

void LibraryList::setFolderExpanded(const QUuid& folder, bool isExpanded) {
  // Example: collapsed {A, B}; expanding A writes back {B}.
  QSet<QUuid> collapsed = collapsedFolderIDs(state_.collapsedFolderIDsRaw());
  if (isExpanded) {
    collapsed.remove(folder);
  } else {
    collapsed.insert(folder);
  }
  state_.setCollapsedFolderIDsRaw(collapsedFolderIDsRaw(collapsed));
}

QRect LibraryList::trashRect(const QModelIndex& row) const {
  // The trash area is derived from the row's rectangle.
  return LibraryRow::trashRect(visualRect(row));
}

void LibraryList::setHovered(const QModelIndex& row) {
  // Only item rows can be hovered; headers and empty space clear the hover.
  const QPersistentModelIndex index = row.isValid() && LibraryListModel::isItemRow(LibraryListModel::kind(row))
                                          ? QPersistentModelIndex(row)
                                          : QPersistentModelIndex();
  // An unchanged hover repaints nothing.
  if (index == hovered_) {
    return;
  }
  if (hovered_.isValid()) {
    // Only the old and new rows are repainted.
    viewport()->update(visualRect(hovered_));
  }
  hovered_ = index;
  if (row.isValid()) {
    viewport()->update(visualRect(row));
  }
}

QItemSelectionModel::SelectionFlags LibraryList::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  // Group headers and a folder's empty text are no items: clicking or arrowing onto one keeps the selection (and
  // with it the picture) as it is.
  if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable)) {
    return QItemSelectionModel::NoUpdate;
  }
  // A press on a row only arms it: the row is selected when the button comes up without a drag, so dragging a
  // row onto a folder does not change what the camera shows; sweeping over rows selects nothing either.
  if (event != nullptr && index.isValid() && (index.flags() & Qt::ItemIsSelectable)) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
      return QItemSelectionModel::NoUpdate;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      // Ctrl plus a release on a selected row deselects it; any other release selects just that
      // row.
      if (mouse->modifiers().testFlag(Qt::ControlModifier) && selectionModel()->isSelected(index)) {
        return QItemSelectionModel::Deselect | QItemSelectionModel::Rows;
      }
      return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
  }
  // Keyboard moves and selections without an event go to the tree's default.
  return QTreeView::selectionCommand(index, event);
}

void LibraryList::mousePressEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  const QModelIndex row = indexAt(position);
  // A press on the trash is kept from the tree view, so it neither selects nor starts a drag.
  if (event->button() == Qt::LeftButton && row.isValid() && LibraryListModel::isItemRow(LibraryListModel::kind(row)) &&
      trashRect(row).contains(position)) {
    setHovered(row);
    trashPressed_ = row;
    event->accept();
    return;
  }
  trashPressed_ = QPersistentModelIndex();
  // Only a left press arms a drag; the position is kept to measure the drag distance.
  pressed_ = event->button() == Qt::LeftButton ? QPersistentModelIndex(row) : QPersistentModelIndex();
  pressPosition_ = position;
  QTreeView::mousePressEvent(event);
}

void LibraryList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  // Hover follows the cursor only while no button is held.
  if (event->buttons() == Qt::NoButton) {
    setHovered(indexAt(position));
  }
  // After a trash press, moves are swallowed until release.
  if (trashPressed_.isValid()) {
    event->accept();
    return;
  }
  if (event->buttons().testFlag(Qt::LeftButton) && pressed_.isValid() &&
      (position - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
    const QModelIndex row = pressed_;
    // Cleared first, so one press starts at most one drag.
    pressed_ = QPersistentModelIndex();
    if (row.flags().testFlag(Qt::ItemIsDragEnabled)) {
      startRowDrag(row);
      event->accept();
      return;
    }
  }
  QTreeView::mouseMoveEvent(event);
}

void LibraryList::mouseReleaseEvent(QMouseEvent* event) {
  if (trashPressed_.isValid()) {
    const QModelIndex row = trashPressed_;
    trashPressed_ = QPersistentModelIndex();
    event->accept();
    const QPoint position = event->position().toPoint();
    // The release must land on the same row's trash area; releasing anywhere else cancels the
    // removal.
    if (indexAt(position) == row && trashRect(row).contains(position)) {
      if (const OverlayLibraryItem* item = model_->item(row)) {
        const OverlayLibraryItem copy = *item;
        // The list is rebuilt by the delete; nothing of the row is touched afterwards.
        delegate_->rowFor(copy).onRemove();
      }
    }
    return;
  }
  // Any release disarms a pending drag.
  pressed_ = QPersistentModelIndex();
  QTreeView::mouseReleaseEvent(event);
}

void LibraryList::leaveEvent(QEvent* event) {
  // Leaving the list clears the hover highlight.
  setHovered(QModelIndex());
  QTreeView::leaveEvent(event);
}

void LibraryList::startRowDrag(const QModelIndex& row) {
  // The model builds the drag data; without it no drag starts.
  QMimeData* mime = model_->mimeData({row});
  if (mime == nullptr) {
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  // exec runs until the drag ends, offering move or copy with move preferred.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Returns the slot a dropped folder group would take, from 0 to the folder count. Example: the
// upper half of the header at position 2 gives 2, its lower half or any row inside it gives 3,
// empty space gives the count, and All Items gives 0.
int LibraryList::folderDropDestination(const QPoint& position) const {
  const int folderCount = static_cast<int>(controller_.folders().size());
  const QModelIndex row = indexAt(position);
  if (!row.isValid()) {
    return folderCount;
  }
  QModelIndex top = row;
  while (top.parent().isValid()) {
    top = top.parent();
  }
  if (LibraryListModel::kind(top) != RowKind::folderHeader) {
    return 0;  // over All Items: the folders start right below it
  }
  const auto id = LibraryListModel::folderIDOf(top);
  // A folder the model cannot place counts as the end.
  const int index = id ? model_->folderPosition(*id).value_or(folderCount) : folderCount;
  const bool upperHalf = row == top && position.y() < visualRect(top).center().y();
  return upperHalf ? index : index + 1;
}

bool LibraryList::acceptsDrop(const QMimeData* mime, const QPoint& position) const {
  return model_->acceptsDrop(mime, indexAt(position));
}

bool LibraryList::performDrop(const QMimeData* mime, const QPoint& position) {
  if (!acceptsDrop(mime, position)) {
    return false;
  }
  if (isFolderDrag(mime)) {
    return model_->dropFolder(mime, folderDropDestination(position));
  }
  return model_->dropItems(mime, indexAt(position));
}

void LibraryList::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  // While searching, every drag is refused; otherwise text or folder-group data is let in and
  // checked per position on move.
  if (!isSearching(state_.librarySearchText()) && (mime->hasText() || isFolderDrag(mime))) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void LibraryList::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint position = event->position().toPoint();
  // The model decides for each position whether the drop is allowed.
  const bool accepted = acceptsDrop(event->mimeData(), position);
  std::optional<int> line;
  if (accepted && isFolderDrag(event->mimeData())) {
    line = folderDropDestination(position);
  }
  // The viewport is repainted only when the line's slot changes.
  if (line != folderDropLine_) {
    folderDropLine_ = line;
    viewport()->update();
  }
  if (accepted) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void LibraryList::dragLeaveEvent(QDragLeaveEvent* event) {
  // Leaving removes the line.
  folderDropLine_.reset();
  viewport()->update();
  event->accept();
}

void LibraryList::dropEvent(QDropEvent* event) {
  folderDropLine_.reset();
  viewport()->update();
  if (performDrop(event->mimeData(), event->position().toPoint())) {
    // Reporting a move tells the drag source the data was moved, not copied.
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void LibraryList::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  // The wrapped empty-folder texts change height with the width.
  scheduleDelayedItemsLayout();
}

void LibraryList::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  if (!folderDropLine_) {
    return;
  }
  // Where a dragged folder group would land: above the group at that position, or below the last one.
  int y = 0;
  const auto& folders = controller_.folders();
  // A slot before the last folder draws at that folder's header; the slot after all folders draws
  // below the last visible row.
  if (*folderDropLine_ < static_cast<int>(folders.size())) {
    const QModelIndex header = groupHeader(folders[static_cast<std::size_t>(*folderDropLine_)].id);
    if (header.isValid()) {
      y = visualRect(header).top();
    }
  } else if (model_->rowCount() > 0) {
    QModelIndex last = model_->index(model_->rowCount() - 1, 0);
    // Descends through expanded last children to reach the bottom-most visible row.
    while (isExpanded(last) && model_->rowCount(last) > 0) {
      last = model_->index(model_->rowCount(last) - 1, 0, last);
    }
    // QRect's bottom is inclusive, so the line sits one pixel below it.
    y = visualRect(last).bottom() + 1;
  }
  QPainter painter(viewport());
  painter.setPen(QPen(style::systemBlue(), 2));
  // The line is inset 4 pixels from each side.
  painter.drawLine(QPoint(4, y), QPoint(viewport()->width() - 4, y));
}

}  // namespace vidlark::library
