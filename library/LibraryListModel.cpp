/*
 * Turns the controller's items and folders, filtered by the state's search text, into a two-level
 * tree held in groups_. Each top-level row is a group header or a search match, and a group's
 * children are its item rows or a folder's empty text. Any change of items, folders or search text
 * rebuilds the whole vector inside a model reset, so indexes carry only positions, with the
 * parent's row packed into the internal id. Lookups by tag or by header are linear scans of
 * groups_. Drops are checked here and turned into controller calls: items move within or into
 * folders, and a dragged folder header moves to a new position.
 */
#include "library/LibraryListModel.h"

#include <QMimeData>

#include <algorithm>

#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/OverlayLibraryController.h"
#include "library/SidebarTags.h"

namespace vidlark::library {

namespace {

// An index's internal id: 0 for a top-level row, otherwise one more than its parent's row.
constexpr quintptr kTopLevel = 0;

// An unset id becomes a null QVariant, which itemIDOf and folderIDOf read back as a null QUuid and
// so as none.
QVariant optionalID(const std::optional<QUuid>& id) {
  return id ? QVariant(*id) : QVariant();
}

}  // namespace

LibraryListModel::LibraryListModel(OverlayLibraryController& controller, LibrarySidebarState& state, QObject* parent)
    : QAbstractItemModel(parent), controller_(controller), state_(state) {
  connect(&controller_, &OverlayLibraryController::itemsChanged, this, &LibraryListModel::rebuild);
  connect(&controller_, &OverlayLibraryController::foldersChanged, this, &LibraryListModel::rebuild);
  connect(&state_, &LibrarySidebarState::librarySearchTextChanged, this, &LibraryListModel::rebuild);
  rebuild();
}

void LibraryListModel::rebuild() {
  // Views let go of all their indexes between the begin and end calls. groups_ is cleared and
  // refilled only inside that bracket, so no view reads it half built.
  beginResetModel();
  groups_.clear();
  const auto itemRow = [](RowKind kind, const OverlayLibraryItem& item, const std::optional<QUuid>& folder,
                          const QString& tag) { return Row{kind, tag, item.id, folder, item.displayName, QString()}; };
  // While searching, each match is its own top-level row with no children. It is tagged with its
  // All Items tag, so a tag selected in All Items still finds the same item among the matches.
  if (isSearching(state_.librarySearchText())) {
    for (const OverlayLibraryItem& item : filteredItems(controller_.items(), state_.librarySearchText())) {
      groups_.push_back({itemRow(RowKind::searchRow, item, std::nullopt, allItemsRowTag(item.id)), {}});
    }
  } else {
    // All Items always comes first. Its header row has no tag, item or folder.
    Group all{{RowKind::allItemsHeader, QString(), std::nullopt, std::nullopt, messages::allItems(), QString()}, {}};
    for (const OverlayLibraryItem& item : controller_.items()) {
      all.children.push_back(itemRow(RowKind::allItemsRow, item, std::nullopt, allItemsRowTag(item.id)));
    }
    groups_.push_back(std::move(all));
    for (const OverlayFolder& folder : controller_.folders()) {
      const auto filed = controller_.itemsInFolder(folder.id);
      // The header's count is the number of filed items as text, for example "3". The header and
      // the empty text carry the folder's id, so drops on them know which folder they target.
      Group group{
          {RowKind::folderHeader, QString(), std::nullopt, folder.id, folder.name, QString::number(filed.size())}, {}};
      // An empty folder still gets one child, the placeholder text.
      if (filed.empty()) {
        group.children.push_back(
            {RowKind::emptyFolderText, QString(), std::nullopt, folder.id, messages::emptyFolder(), QString()});
      }
      for (const OverlayLibraryItem& item : filed) {
        // A folder row's tag combines folder and item, so an item shown both in All Items and in
        // its folder has two distinct tags.
        group.children.push_back(itemRow(RowKind::folderRow, item, folder.id, folderRowTag(folder.id, item.id)));
      }
      groups_.push_back(std::move(group));
    }
  }
  endResetModel();
}

QModelIndex LibraryListModel::index(int row, int column, const QModelIndex& parent) const {
  // Only column 0 exists; a negative row, or one past the end, gives an invalid index.
  if (column != 0 || row < 0) {
    return QModelIndex();
  }
  if (!parent.isValid()) {
    return row < static_cast<int>(groups_.size()) ? createIndex(row, 0, kTopLevel) : QModelIndex();
  }
  // Only top-level rows have children. A child index passed as parent yields nothing, since the
  // tree is two levels deep.
  if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(groups_.size())) {
    return QModelIndex();
  }
  const Group& group = groups_[static_cast<std::size_t>(parent.row())];
  // A child's id is its group's row plus one, so it never equals kTopLevel. For example, the third
  // child of group 2 is created as (2, 0, id 3).
  return row < static_cast<int>(group.children.size()) ? createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1)
                                                       : QModelIndex();
}

QModelIndex LibraryListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kTopLevel) {
    return QModelIndex();
  }
  // This undoes the packing: id 3 gives top-level row 2.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int LibraryListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) {
    return static_cast<int>(groups_.size());
  }
  if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(groups_.size())) {
    return 0;
  }
  return static_cast<int>(groups_[static_cast<std::size_t>(parent.row())].children.size());
}

int LibraryListModel::columnCount(const QModelIndex&) const {
  return 1;
}

bool LibraryListModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) {
    return !groups_.empty();
  }
  const Row* row = rowAt(parent);
  // Headers report children even when their group is empty, so their disclosure arrow stays. Item
  // rows and search matches never report children.
  return row != nullptr && (row->kind == RowKind::allItemsHeader || row->kind == RowKind::folderHeader);
}

const LibraryListModel::Row* LibraryListModel::rowAt(const QModelIndex& index) const {
  // Indexes from another model, or invalid ones, give no row.
  if (!index.isValid() || index.model() != this) {
    return nullptr;
  }
  // An index kept over a rebuild may point past the rows there are now.
  const auto top = static_cast<std::size_t>(index.internalId() == kTopLevel ? index.row() : index.internalId() - 1);
  if (top >= groups_.size()) {
    return nullptr;
  }
  const Group& group = groups_[top];
  if (index.internalId() == kTopLevel) {
    return &group.top;
  }
  const auto child = static_cast<std::size_t>(index.row());
  return child < group.children.size() ? &group.children[child] : nullptr;
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
  const Row* row = rowAt(index);
  if (row == nullptr) {
    return QVariant();
  }
  switch (role) {
    case Qt::DisplayRole:
      return row->title;
    case kindRole:
      return static_cast<int>(row->kind);
    case tagRole:
      // Rows without a tag give a null value rather than an empty string.
      return row->tag.isEmpty() ? QVariant() : QVariant(row->tag);
    case itemRole:
      return optionalID(row->item);
    case folderRole:
      return optionalID(row->folder);
    case countRole:
      // The count is offered only for folder headers.
      return row->kind == RowKind::folderHeader ? QVariant(row->count) : QVariant();
    default:
      return QVariant();
  }
}

Qt::ItemFlags LibraryListModel::flags(const QModelIndex& index) const {
  const Row* row = rowAt(index);
  if (row == nullptr) {
    return Qt::NoItemFlags;
  }
  Qt::ItemFlags flags = Qt::ItemIsEnabled;
  switch (row->kind) {
    case RowKind::allItemsRow:
    case RowKind::folderRow:
      // Rows in All Items and in folders can be selected, dragged and dropped on. Search matches
      // can only be selected, and acceptsDrop refuses every drop while searching.
      flags |= Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
      break;
    case RowKind::searchRow:
      flags |= Qt::ItemIsSelectable;
      break;
    case RowKind::folderHeader:
      // Folder headers can be dragged and can take drops, but cannot be selected.
      flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
      break;
    case RowKind::allItemsHeader:
    case RowKind::emptyFolderText:
      break;
  }
  return flags;
}

QStringList LibraryListModel::mimeTypes() const {
  return {QStringLiteral("text/plain"), QString::fromLatin1(folderMimeType)};
}

QMimeData* LibraryListModel::mimeData(const QModelIndexList& indexes) const {
  // Only the first index is used, so a drag carries one row.
  const QModelIndex index = indexes.isEmpty() ? QModelIndex() : indexes.front();
  // Rows without ItemIsDragEnabled, such as search matches, the All Items header and the empty
  // text, give no mime data.
  if (!flags(index).testFlag(Qt::ItemIsDragEnabled)) {
    return nullptr;
  }
  auto* mime = new QMimeData;
  // A folder header carries its folder id, as Latin-1 text under the folder mime type. An item row
  // carries its item id as plain text through dragPayload, which is what acceptsDrop's text check
  // looks for.
  if (kind(index) == RowKind::folderHeader) {
    mime->setData(QString::fromLatin1(folderMimeType), idString(*folderIDOf(index)).toLatin1());
  } else {
    mime->setText(dragPayload({*itemIDOf(index)}));
  }
  return mime;
}

QModelIndex LibraryListModel::indexWithTag(const QString& tag) const {
  // An empty tag matches nothing, because headers and the empty text all have empty tags.
  if (tag.isEmpty()) {
    return QModelIndex();
  }
  for (int top = 0; top < static_cast<int>(groups_.size()); ++top) {
    const Group& group = groups_[static_cast<std::size_t>(top)];
    if (group.top.tag == tag) {
      return index(top, 0);
    }
    for (int child = 0; child < static_cast<int>(group.children.size()); ++child) {
      if (group.children[static_cast<std::size_t>(child)].tag == tag) {
        // This uses the same packing as index(): the group's row plus one.
        return createIndex(child, 0, static_cast<quintptr>(top) + 1);
      }
    }
  }
  return QModelIndex();
}

QModelIndex LibraryListModel::groupHeader(const std::optional<QUuid>& folder) const {
  for (int top = 0; top < static_cast<int>(groups_.size()); ++top) {
    const Row& row = groups_[static_cast<std::size_t>(top)].top;
    // With no folder given, the All Items header is wanted. While searching neither kind of header
    // exists, and the result is invalid.
    if ((!folder && row.kind == RowKind::allItemsHeader) ||
        (folder && row.kind == RowKind::folderHeader && row.folder == folder)) {
      return index(top, 0);
    }
  }
  return QModelIndex();
}

LibraryListModel::RowKind LibraryListModel::kind(const QModelIndex& index) {
  // An invalid or stale index gives a null kind value, which reads as 0, the first enumerator,
  // allItemsHeader.
  return static_cast<RowKind>(index.data(kindRole).toInt());
}

bool LibraryListModel::isItemRow(RowKind kind) {
  return kind == RowKind::allItemsRow || kind == RowKind::folderRow || kind == RowKind::searchRow;
}

std::optional<QUuid> LibraryListModel::itemIDOf(const QModelIndex& index) {
  const QUuid id = index.data(itemRole).toUuid();
  // A null id means the row has none.
  return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

std::optional<QUuid> LibraryListModel::folderIDOf(const QModelIndex& index) {
  const QUuid id = index.data(folderRole).toUuid();
  return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

const OverlayLibraryItem* LibraryListModel::item(const QModelIndex& index) const {
  const auto id = itemIDOf(index);
  if (!id) {
    return nullptr;
  }
  // The item is looked up by id among the controller's current items, so a row from before a
  // change finds the item's present record, or none.
  for (const OverlayLibraryItem& item : controller_.items()) {
    if (item.id == *id) {
      return &item;
    }
  }
  return nullptr;
}

const OverlayFolder* LibraryListModel::folder(const QModelIndex& index) const {
  const auto id = folderIDOf(index);
  const auto position = id ? folderPosition(*id) : std::nullopt;
  // The folder is resolved through folderPosition, so a folder deleted since the rebuild gives
  // null.
  return position ? &controller_.folders()[static_cast<std::size_t>(*position)] : nullptr;
}

std::optional<int> LibraryListModel::folderPosition(const QUuid& folder) const {
  const auto& folders = controller_.folders();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (folders[i].id == folder) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

bool LibraryListModel::acceptsDrop(const QMimeData* mime, const QModelIndex& target) const {
  // While a search is active nothing is accepted, whatever the target.
  if (mime == nullptr || isSearching(state_.librarySearchText())) {
    return false;
  }
  // A dragged folder is accepted anywhere, even below every row, because where it lands is worked
  // out from the drop position rather than the row.
  if (mime->hasFormat(QString::fromLatin1(folderMimeType))) {
    return true;
  }
  if (!mime->hasText() || !target.isValid()) {
    return false;
  }
  // Text drops are taken on rows in All Items or a folder, on a folder header and on a folder's
  // empty text. The All Items header and search matches refuse them.
  switch (kind(target)) {
    case RowKind::allItemsRow:
    case RowKind::folderRow:
    case RowKind::folderHeader:
    case RowKind::emptyFolderText:
      return true;
    default:
      return false;
  }
}

bool LibraryListModel::dropItems(const QMimeData* mime, const QModelIndex& target) {
  // Folder drags belong to dropFolder, so they are refused here even though acceptsDrop takes
  // them.
  if (!acceptsDrop(mime, target) || mime->hasFormat(QString::fromLatin1(folderMimeType))) {
    return false;
  }
  const QStringList values = droppedValues(mime->text());
  const auto item = itemIDOf(target);
  const auto folder = folderIDOf(target);
  switch (kind(target)) {
    case RowKind::allItemsRow:
      // Every All Items row is built with an item id, and every folder row, folder header and
      // empty text with a folder id, so these dereferences follow from rebuild.
      return dropOnAllItemsRow(values, *item);
    case RowKind::folderRow:
      // Items dropped on a folder row are placed in that folder before the row's item.
      return dropIntoFolder(values, item, *folder);
    case RowKind::folderHeader:
    case RowKind::emptyFolderText:
      // On a header or the empty text there is no item to place the dropped items before.
      return dropIntoFolder(values, std::nullopt, *folder);
    default:
      return false;
  }
}

bool LibraryListModel::dropFolder(const QMimeData* mime, int destination) {
  // An invalid target passes acceptsDrop only for a folder drag made while not searching.
  if (!acceptsDrop(mime, QModelIndex()) || !mime->hasFormat(QString::fromLatin1(folderMimeType))) {
    return false;
  }
  const auto id = parseIdString(QString::fromLatin1(mime->data(QString::fromLatin1(folderMimeType))));
  const auto source = id ? folderPosition(*id) : std::nullopt;
  // Text that is no id, or an id no longer among the controller's folders, is refused.
  if (!source) {
    return false;
  }
  // The controller gets the folder's current position and the destination position.
  controller_.moveFolders({*source}, destination);
  return true;
}

bool LibraryListModel::dropOnAllItemsRow(const QStringList& values, const QUuid& target) {
  // Only the first dropped value counts on an All Items row.
  if (values.isEmpty()) {
    return false;
  }
  const auto id = parseIdString(values.front());
  // Dropping an item on its own row does nothing.
  if (!id || *id == target) {
    return false;
  }
  const auto found = std::find_if(controller_.items().begin(), controller_.items().end(),
                                  [&id](const OverlayLibraryItem& item) { return item.id == *id; });
  if (found == controller_.items().end()) {
    return false;
  }
  // The dragged item's current folder is passed back unchanged, with the target row's item as the
  // one to place it before.
  const auto folder = found->folderID;
  controller_.moveItem(*id, target, folder);
  return true;
}

bool LibraryListModel::dropIntoFolder(const QStringList& values, const std::optional<QUuid>& before,
                                      const QUuid& folder) {
  bool accepted = false;
  // Each value is moved in turn. Values that do not parse, and the item the drop is placed before,
  // are skipped. The result is true when at least one item was moved.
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

}  // namespace vidlark::library
