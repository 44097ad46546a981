#include "library/LibraryList.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/OverlayLibraryController.h"
#include "library/SidebarStyle.h"
#include "library/SidebarTags.h"
#include "platform/desktop/Symbols.h"

namespace vidlark::library {

namespace style = sidebar_style;

namespace {

constexpr int kHeaderHeight = 26;

const OverlayLibraryItem* findItem(const OverlayLibraryController& controller, const QUuid& id) {
  for (const OverlayLibraryItem& item : controller.items()) {
    if (item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

const OverlayFolder* findFolder(const OverlayLibraryController& controller, const QUuid& id) {
  for (const OverlayFolder& folder : controller.folders()) {
    if (folder.id == id) {
      return &folder;
    }
  }
  return nullptr;
}

// Draws every kind of row: item rows through LibraryRow, the two kinds of group header and a folder's empty text.
class LibraryListDelegate : public QStyledItemDelegate {
 public:
  LibraryListDelegate(LibraryList& list, OverlayLibraryController& controller)
      : QStyledItemDelegate(&list), list_(list), controller_(controller) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto kind = static_cast<LibraryList::RowKind>(index.data(LibraryList::kindRole).toInt());
    const QPalette& palette = option.palette;
    switch (kind) {
      case LibraryList::RowKind::allItemsRow:
      case LibraryList::RowKind::folderRow:
      case LibraryList::RowKind::searchRow: {
        QStyleOptionViewItem background = option;
        background.text.clear();
        background.icon = QIcon();
        QApplication::style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);
        const auto id = index.data(LibraryList::itemRole).toUuid();
        if (const OverlayLibraryItem* item = findItem(controller_, id)) {
          const QTreeWidgetItem* row = list_.itemFromIndex(index);
          const bool hovering = row != nullptr && row == list_.hoveredRow();
          list_.rowFor(*item).paint(*painter, option.rect, palette, option.font, hovering,
                                    option.state.testFlag(QStyle::State_Selected));
        }
        return;
      }
      case LibraryList::RowKind::allItemsHeader:
      case LibraryList::RowKind::folderHeader: {
        painter->save();
        const bool isFolder = kind == LibraryList::RowKind::folderHeader;
        const QRect rect = option.rect.adjusted(2, 0, -6, 0);
        const int iconSide = 16;
        const QRect iconRect(rect.left(), rect.center().y() - iconSide / 2 + 1, iconSide, iconSide);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage icon = desktop::symbolImage(isFolder ? QStringLiteral("folder") : QStringLiteral("square.grid.2x2"),
                                           (QSizeF(iconSide, iconSide) * ratio).toSize(), style::systemBlue());
        icon.setDevicePixelRatio(ratio);
        painter->drawImage(iconRect.topLeft(), icon);
        QRect textRect(QPoint(iconRect.right() + 7, rect.top()), rect.bottomRight());
        if (isFolder) {
          // The number of items, right-aligned.
          // The interface fonts draw their digits at one width, so counts line up.
          const QFont countFont = style::caption(option.font);
          const QString count = index.data(Qt::UserRole).toString();
          const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
          painter->setFont(countFont);
          painter->setPen(style::secondary(palette));
          painter->drawText(QRect(rect.right() - countWidth, rect.top(), countWidth + 1, rect.height()),
                            Qt::AlignVCenter | Qt::AlignRight, count);
          textRect.setRight(rect.right() - countWidth - 8);
        }
        const QFont font = isFolder ? option.font : style::callout(option.font);
        painter->setFont(font);
        painter->setPen(palette.color(QPalette::Text));
        const QString title = index.data(Qt::DisplayRole).toString();
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(title, Qt::ElideRight, textRect.width()));
        painter->restore();
        return;
      }
      case LibraryList::RowKind::emptyFolderText: {
        painter->save();
        painter->setFont(style::caption(option.font));
        painter->setPen(style::secondary(palette));
        painter->drawText(option.rect.adjusted(2, 2, -6, -2), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
      }
    }
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto kind = static_cast<LibraryList::RowKind>(index.data(LibraryList::kindRole).toInt());
    switch (kind) {
      case LibraryList::RowKind::allItemsHeader:
      case LibraryList::RowKind::folderHeader:
        return QSize(0, kHeaderHeight);
      case LibraryList::RowKind::emptyFolderText: {
        // Wrapped to the width the row gets.
        const int depth = index.parent().isValid() ? 1 : 0;
        const int width = std::max(80, list_.viewport()->width() - list_.indentation() * (depth + 1) - 8);
        const QRect bounds =
            QFontMetrics(style::caption(option.font))
                .boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
        return QSize(0, bounds.height() + 8);
      }
      default:
        return QSize(0, LibraryRow::kHeight);
    }
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    const QTreeWidgetItem* row = list_.itemFromIndex(index);
    const auto id = index.data(LibraryList::itemRole).toUuid();
    if (event->type() == QEvent::ToolTip && row != nullptr && !id.isNull() &&
        list_.trashRect(row).contains(event->pos())) {
      if (const OverlayLibraryItem* item = findItem(controller_, id)) {
        QToolTip::showText(event->globalPos(), list_.rowFor(*item).removeHelp(), view);
        return true;
      }
    }
    QToolTip::hideText();
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }

 private:
  LibraryList& list_;
  OverlayLibraryController& controller_;
};

bool isItemRow(LibraryList::RowKind kind) {
  return kind == LibraryList::RowKind::allItemsRow || kind == LibraryList::RowKind::folderRow ||
         kind == LibraryList::RowKind::searchRow;
}

}  // namespace

LibraryList::LibraryList(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent)
    : QTreeWidget(parent), controller_(controller), state_(state) {
  setColumnCount(1);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setItemDelegate(new LibraryListDelegate(*this, controller_));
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
  setDropIndicatorShown(false);
  setContextMenuPolicy(Qt::CustomContextMenu);

  connect(&controller_, &OverlayLibraryController::itemsChanged, this, &LibraryList::rebuild);
  connect(&controller_, &OverlayLibraryController::foldersChanged, this, &LibraryList::rebuild);
  connect(&controller_, &OverlayLibraryController::thumbnailsChanged, viewport(), [this] { viewport()->update(); });
  connect(&state_, &LibrarySidebarState::librarySearchTextChanged, this, &LibraryList::rebuild);
  connect(&state_, &LibrarySidebarState::selectedRowTagChanged, this, &LibraryList::highlightSelectedTag);
  connect(&state_, &LibrarySidebarState::allItemsExpandedChanged, this, &LibraryList::applyExpansionFromState);
  connect(&state_, &LibrarySidebarState::collapsedFolderIDsRawChanged, this, &LibraryList::applyExpansionFromState);
  connect(this, &QTreeWidget::itemSelectionChanged, this, &LibraryList::selectionChangedByUser);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) { expansionChangedByUser(row, true); });
  connect(this, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* row) { expansionChangedByUser(row, false); });
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    const QTreeWidgetItem* row = itemAt(position);
    if (row == nullptr) {
      return;
    }
    const QPoint global = viewport()->mapToGlobal(position);
    if (isItemRow(kind(row))) {
      if (const OverlayLibraryItem* item = findItem(controller_, *itemIDOf(row))) {
        emit itemMenuRequested(*item, global);
      }
    } else if (kind(row) == RowKind::folderHeader) {
      if (const OverlayFolder* folder = findFolder(controller_, *folderIDOf(row))) {
        emit folderMenuRequested(*folder, global);
      }
    }
  });
  rebuild();
}

LibraryList::RowKind LibraryList::kind(const QTreeWidgetItem* row) {
  return static_cast<RowKind>(row->data(0, kindRole).toInt());
}

std::optional<QUuid> LibraryList::itemIDOf(const QTreeWidgetItem* row) {
  const QUuid id = row->data(0, itemRole).toUuid();
  return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

std::optional<QUuid> LibraryList::folderIDOf(const QTreeWidgetItem* row) {
  const QUuid id = row->data(0, folderRole).toUuid();
  return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

LibraryRow LibraryList::rowFor(const OverlayLibraryItem& item) {
  const auto thumbnail = controller_.thumbnail(item);
  LibraryRow row;
  row.thumbnail = thumbnail.image;
  row.thumbnailIsTemplate = thumbnail.isPlaceholder;
  row.displayName = item.displayName;
  row.isVideo = item.kind == OverlayLibraryItemKind::video;
  OverlayLibraryController* controller = &controller_;
  row.onRemove = [controller, item] { controller->deleteItem(item); };
  return row;
}

QTreeWidgetItem* LibraryList::addRow(QTreeWidgetItem* parent, RowKind rowKind, const OverlayLibraryItem* item,
                                     const OverlayFolder* folder, const QString& tag) {
  auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  row->setData(0, kindRole, static_cast<int>(rowKind));
  if (!tag.isEmpty()) {
    row->setData(0, tagRole, tag);
  }
  if (item != nullptr) {
    row->setData(0, itemRole, item->id);
    row->setData(0, Qt::DisplayRole, item->displayName);
  }
  if (folder != nullptr) {
    row->setData(0, folderRole, folder->id);
  }
  Qt::ItemFlags flags = Qt::ItemIsEnabled;
  switch (rowKind) {
    case RowKind::allItemsRow:
    case RowKind::folderRow:
      flags |= Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
      break;
    case RowKind::searchRow:
      flags |= Qt::ItemIsSelectable;
      break;
    case RowKind::folderHeader:
      flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
      break;
    case RowKind::allItemsHeader:
    case RowKind::emptyFolderText:
      break;
  }
  row->setFlags(flags);
  return row;
}

void LibraryList::rebuild() {
  updating_ = true;
  const int scroll = verticalScrollBar()->value();
  const bool hoveredWasSet = hovered_.isValid();
  clear();
  hovered_ = QPersistentModelIndex();
  pressed_ = QPersistentModelIndex();
  trashPressed_ = QPersistentModelIndex();

  const bool searching = isSearching(state_.librarySearchText());
  setRootIsDecorated(!searching);
  if (searching) {
    for (const OverlayLibraryItem& item : filteredItems(controller_.items(), state_.librarySearchText())) {
      addRow(nullptr, RowKind::searchRow, &item, nullptr, allItemsRowTag(item.id));
    }
  } else {
    QTreeWidgetItem* all = addRow(nullptr, RowKind::allItemsHeader, nullptr, nullptr, QString());
    all->setData(0, Qt::DisplayRole, messages::allItems());
    all->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    for (const OverlayLibraryItem& item : controller_.items()) {
      addRow(all, RowKind::allItemsRow, &item, nullptr, allItemsRowTag(item.id));
    }
    for (const OverlayFolder& folder : controller_.folders()) {
      QTreeWidgetItem* header = addRow(nullptr, RowKind::folderHeader, nullptr, &folder, QString());
      header->setData(0, Qt::DisplayRole, folder.name);
      header->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
      const auto filed = controller_.itemsInFolder(folder.id);
      header->setData(0, Qt::UserRole, QString::number(filed.size()));
      if (filed.empty()) {
        QTreeWidgetItem* empty = addRow(header, RowKind::emptyFolderText, nullptr, &folder, QString());
        empty->setData(0, Qt::DisplayRole, messages::emptyFolder());
      }
      for (const OverlayLibraryItem& item : filed) {
        addRow(header, RowKind::folderRow, &item, &folder, folderRowTag(folder.id, item.id));
      }
    }
    applyExpansionFromState();
  }
  updating_ = false;
  highlightSelectedTag();
  verticalScrollBar()->setValue(scroll);
  if (hoveredWasSet) {
    setHovered(itemAt(viewport()->mapFromGlobal(QCursor::pos())));
  }
}

QTreeWidgetItem* LibraryList::rowWithTag(const QString& tag) const {
  for (QTreeWidgetItemIterator it(const_cast<LibraryList*>(this)); *it; ++it) {
    if ((*it)->data(0, tagRole).toString() == tag) {
      return *it;
    }
  }
  return nullptr;
}

QTreeWidgetItem* LibraryList::groupHeader(const std::optional<QUuid>& folder) const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = topLevelItem(i);
    if (!folder && kind(row) == RowKind::allItemsHeader) {
      return row;
    }
    if (folder && kind(row) == RowKind::folderHeader && folderIDOf(row) == folder) {
      return row;
    }
  }
  return nullptr;
}

void LibraryList::highlightSelectedTag() {
  const bool wasUpdating = updating_;
  updating_ = true;
  const auto& tag = state_.selectedRowTag();
  QTreeWidgetItem* row = tag ? rowWithTag(*tag) : nullptr;
  if (row != nullptr) {
    setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect);
  } else {
    // A tag that no row shows (a folder row while searching, a row inside a closed group) stays the selection;
    // the list merely shows no highlight for it.
    clearSelection();
  }
  updating_ = wasUpdating;
}

void LibraryList::selectionChangedByUser() {
  if (updating_) {
    return;
  }
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) {
    state_.setSelectedRowTag(std::nullopt);
  } else {
    state_.setSelectedRowTag(selected.front()->data(0, tagRole).toString());
  }
}

void LibraryList::applyExpansionFromState() {
  const bool wasUpdating = updating_;
  updating_ = true;
  const QSet<QUuid> collapsed = collapsedFolderIDs(state_.collapsedFolderIDsRaw());
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = topLevelItem(i);
    if (kind(row) == RowKind::allItemsHeader) {
      row->setExpanded(state_.allItemsExpanded());
    } else if (kind(row) == RowKind::folderHeader) {
      row->setExpanded(!collapsed.contains(*folderIDOf(row)));
    }
  }
  updating_ = wasUpdating;
}

void LibraryList::expansionChangedByUser(QTreeWidgetItem* row, bool expanded) {
  if (updating_) {
    return;
  }
  if (kind(row) == RowKind::allItemsHeader) {
    state_.setAllItemsExpanded(expanded);
  } else if (kind(row) == RowKind::folderHeader) {
    setFolderExpanded(*folderIDOf(row), expanded);
  }
}

void LibraryList::setFolderExpanded(const QUuid& folder, bool isExpanded) {
  QSet<QUuid> collapsed = collapsedFolderIDs(state_.collapsedFolderIDsRaw());
  if (isExpanded) {
    collapsed.remove(folder);
  } else {
    collapsed.insert(folder);
  }
  state_.setCollapsedFolderIDsRaw(collapsedFolderIDsRaw(collapsed));
}

bool LibraryList::dropOnAllItemsRow(const QStringList& values, const QUuid& target) {
  if (values.isEmpty()) {
    return false;
  }
  const auto id = parseIdString(values.front());
  if (!id || *id == target) {
    return false;
  }
  const OverlayLibraryItem* item = findItem(controller_, *id);
  if (item == nullptr) {
    return false;
  }
  const auto folder = item->folderID;
  controller_.moveItem(*id, target, folder);
  return true;
}

bool LibraryList::dropIntoFolder(const QStringList& values, const std::optional<QUuid>& before, const QUuid& folder) {
  bool accepted = false;
  for (const QString& value : values) {
    const auto id = parseIdString(value);
    if (!id || (before && *id == *before)) {
      continue;
    }
    controller_.moveItem(*id, before, folder);
    accepted = true;
  }
  return accepted;
}

void LibraryList::moveFolders(const QList<int>& sources, int destination) {
  std::vector<OverlayFolder> folders = controller_.folders();
  const int count = static_cast<int>(folders.size());
  destination = std::clamp(destination, 0, count);
  std::vector<OverlayFolder> moved;
  std::vector<OverlayFolder> rest;
  int insertAt = destination;
  for (int i = 0; i < count; ++i) {
    if (sources.contains(i)) {
      moved.push_back(folders[i]);
      if (i < destination) {
        --insertAt;
      }
    } else {
      rest.push_back(folders[i]);
    }
  }
  if (moved.empty()) {
    return;
  }
  rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
  if (rest == folders) {
    return;
  }
  controller_.setFolders(std::move(rest));
  controller_.save();
}

QTreeWidgetItem* LibraryList::hoveredRow() const {
  return hovered_.isValid() ? itemFromIndex(hovered_) : nullptr;
}

QRect LibraryList::trashRect(const QTreeWidgetItem* row) const {
  return LibraryRow::trashRect(visualItemRect(row));
}

void LibraryList::setHovered(QTreeWidgetItem* row) {
  const QPersistentModelIndex index =
      row && isItemRow(kind(row)) ? QPersistentModelIndex(indexFromItem(row)) : QPersistentModelIndex();
  if (index == hovered_) {
    return;
  }
  if (QTreeWidgetItem* old = hoveredRow()) {
    viewport()->update(visualItemRect(old));
  }
  hovered_ = index;
  if (row != nullptr) {
    viewport()->update(visualItemRect(row));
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
      if (mouse->modifiers().testFlag(Qt::ControlModifier) && selectionModel()->isSelected(index)) {
        return QItemSelectionModel::Deselect | QItemSelectionModel::Rows;
      }
      return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
  }
  return QTreeWidget::selectionCommand(index, event);
}

void LibraryList::mousePressEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  QTreeWidgetItem* row = itemAt(position);
  if (event->button() == Qt::LeftButton && row != nullptr && isItemRow(kind(row)) &&
      trashRect(row).contains(position)) {
    setHovered(row);
    trashPressed_ = indexFromItem(row);
    event->accept();
    return;
  }
  trashPressed_ = QPersistentModelIndex();
  pressed_ =
      row && event->button() == Qt::LeftButton ? QPersistentModelIndex(indexFromItem(row)) : QPersistentModelIndex();
  pressPosition_ = position;
  QTreeWidget::mousePressEvent(event);
}

void LibraryList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  if (event->buttons() == Qt::NoButton) {
    setHovered(itemAt(position));
  }
  if (trashPressed_.isValid()) {
    event->accept();
    return;
  }
  if (event->buttons().testFlag(Qt::LeftButton) && pressed_.isValid() &&
      (position - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
    QTreeWidgetItem* row = itemFromIndex(pressed_);
    pressed_ = QPersistentModelIndex();
    if (row != nullptr && row->flags().testFlag(Qt::ItemIsDragEnabled)) {
      startRowDrag(row);
      event->accept();
      return;
    }
  }
  QTreeWidget::mouseMoveEvent(event);
}

void LibraryList::mouseReleaseEvent(QMouseEvent* event) {
  if (trashPressed_.isValid()) {
    QTreeWidgetItem* row = itemFromIndex(trashPressed_);
    trashPressed_ = QPersistentModelIndex();
    event->accept();
    const QPoint position = event->position().toPoint();
    if (row != nullptr && itemAt(position) == row && trashRect(row).contains(position)) {
      if (const OverlayLibraryItem* item = findItem(controller_, *itemIDOf(row))) {
        const OverlayLibraryItem copy = *item;
        // The list is rebuilt by the delete; nothing of the row is touched afterwards.
        rowFor(copy).onRemove();
      }
    }
    return;
  }
  pressed_ = QPersistentModelIndex();
  QTreeWidget::mouseReleaseEvent(event);
}

void LibraryList::leaveEvent(QEvent* event) {
  setHovered(nullptr);
  QTreeWidget::leaveEvent(event);
}

void LibraryList::startRowDrag(QTreeWidgetItem* row) {
  auto* mime = new QMimeData;
  if (kind(row) == RowKind::folderHeader) {
    mime->setData(QString::fromLatin1(folderMimeType), idString(*folderIDOf(row)).toLatin1());
  } else {
    mime->setText(dragPayload({*itemIDOf(row)}));
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

int LibraryList::folderDropDestination(const QPoint& position) const {
  const int folderCount = static_cast<int>(controller_.folders().size());
  QTreeWidgetItem* row = itemAt(position);
  if (row == nullptr) {
    return folderCount;
  }
  QTreeWidgetItem* top = row;
  while (top->parent() != nullptr) {
    top = top->parent();
  }
  if (kind(top) != RowKind::folderHeader) {
    return 0;  // over All Items: the folders start right below it
  }
  int index = 0;
  const auto id = folderIDOf(top);
  for (const OverlayFolder& folder : controller_.folders()) {
    if (folder.id == id) {
      break;
    }
    ++index;
  }
  const bool upperHalf = row == top && position.y() < visualItemRect(top).center().y();
  return upperHalf ? index : index + 1;
}

bool LibraryList::acceptsDrop(const QMimeData* mime, const QPoint& position) const {
  if (mime == nullptr || isSearching(state_.librarySearchText())) {
    return false;
  }
  if (mime->hasFormat(QString::fromLatin1(folderMimeType))) {
    return true;
  }
  if (!mime->hasText()) {
    return false;
  }
  const QTreeWidgetItem* row = itemAt(position);
  if (row == nullptr) {
    return false;
  }
  switch (kind(row)) {
    case RowKind::allItemsRow:
    case RowKind::folderRow:
    case RowKind::folderHeader:
    case RowKind::emptyFolderText:
      return true;
    default:
      return false;
  }
}

bool LibraryList::performDrop(const QMimeData* mime, const QPoint& position) {
  if (!acceptsDrop(mime, position)) {
    return false;
  }
  if (mime->hasFormat(QString::fromLatin1(folderMimeType))) {
    const auto id = parseIdString(QString::fromLatin1(mime->data(QString::fromLatin1(folderMimeType))));
    int source = -1;
    for (int i = 0; i < static_cast<int>(controller_.folders().size()); ++i) {
      if (id && controller_.folders()[i].id == *id) {
        source = i;
      }
    }
    if (source < 0) {
      return false;
    }
    moveFolders({source}, folderDropDestination(position));
    return true;
  }
  const QStringList values = droppedValues(mime->text());
  const QTreeWidgetItem* row = itemAt(position);
  const RowKind rowKind = kind(row);
  const auto item = itemIDOf(row);
  const auto folder = folderIDOf(row);
  switch (rowKind) {
    case RowKind::allItemsRow:
      return dropOnAllItemsRow(values, *item);
    case RowKind::folderRow:
      return dropIntoFolder(values, item, *folder);
    case RowKind::folderHeader:
    case RowKind::emptyFolderText:
      return dropIntoFolder(values, std::nullopt, *folder);
    default:
      return false;
  }
}

void LibraryList::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!isSearching(state_.librarySearchText()) &&
      (mime->hasText() || mime->hasFormat(QString::fromLatin1(folderMimeType)))) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void LibraryList::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint position = event->position().toPoint();
  const bool accepted = acceptsDrop(event->mimeData(), position);
  std::optional<int> line;
  if (accepted && event->mimeData()->hasFormat(QString::fromLatin1(folderMimeType))) {
    line = folderDropDestination(position);
  }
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
  folderDropLine_.reset();
  viewport()->update();
  event->accept();
}

void LibraryList::dropEvent(QDropEvent* event) {
  folderDropLine_.reset();
  viewport()->update();
  if (performDrop(event->mimeData(), event->position().toPoint())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void LibraryList::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  // The wrapped empty-folder texts change height with the width.
  scheduleDelayedItemsLayout();
}

void LibraryList::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  if (!folderDropLine_) {
    return;
  }
  // Where a dragged folder group would land: above the group at that position, or below the last one.
  int y = 0;
  const auto& folders = controller_.folders();
  if (*folderDropLine_ < static_cast<int>(folders.size())) {
    if (QTreeWidgetItem* header = groupHeader(folders[*folderDropLine_].id)) {
      y = visualItemRect(header).top();
    }
  } else if (topLevelItemCount() > 0) {
    QTreeWidgetItem* last = topLevelItem(topLevelItemCount() - 1);
    while (last->isExpanded() && last->childCount() > 0) {
      last = last->child(last->childCount() - 1);
    }
    y = visualItemRect(last).bottom() + 1;
  }
  QPainter painter(viewport());
  painter.setPen(QPen(style::systemBlue(), 2));
  painter.drawLine(QPoint(4, y), QPoint(viewport()->width() - 4, y));
}

}  // namespace vidlark::library
