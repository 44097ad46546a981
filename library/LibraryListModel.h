#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/OverlayLibraryItem.h"

namespace vidlark::library {

class LibrarySidebarState;
class OverlayLibraryController;

// The rows of the sidebar's list, made from the controller's lists and the search text: the All Items group and
// one group per folder, or while a search is active a flat list of the matches. Rebuilt whole (a model reset) on
// every change of either; the list's selection lives in the state as a tag, so a rebuild never changes it.
// Item rows carry their tags; group headers and a folder's empty text carry none and cannot be selected.
//
// It also knows what the rows accept: which drops a row takes and what they do to the library (through the
// controller, which saves), and what a dragged row carries.
class LibraryListModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum class RowKind { allItemsHeader, folderHeader, allItemsRow, folderRow, searchRow, emptyFolderText };
  enum Role { kindRole = Qt::UserRole + 1, tagRole, itemRole, folderRole, countRole };

  static constexpr const char* folderMimeType = "application/x-vidlark-folder-id";

  LibraryListModel(OverlayLibraryController& controller, LibrarySidebarState& state, QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // Group headers show their disclosure arrow even when empty.
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A folder header carries its folder's id, an item row its item's id; other rows carry nothing (null).
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  // Rows by tag, headers by folder (none: All Items); invalid when not shown.
  QModelIndex indexWithTag(const QString& tag) const;
  QModelIndex groupHeader(const std::optional<QUuid>& folder) const;
  static RowKind kind(const QModelIndex& index);
  static bool isItemRow(RowKind kind);
  static std::optional<QUuid> itemIDOf(const QModelIndex& index);
  static std::optional<QUuid> folderIDOf(const QModelIndex& index);
  // The controller's record behind a row, as it is now; null when the row shows none or it has gone.
  const OverlayLibraryItem* item(const QModelIndex& index) const;
  const OverlayFolder* folder(const QModelIndex& index) const;
  // The folder's position in the controller's order, or none.
  std::optional<int> folderPosition(const QUuid& folder) const;

  // Whether a drop on the row (invalid: below every row) is taken: nothing while searching; a dragged folder
  // anywhere; plain text on item rows, folder headers and a folder's empty text.
  bool acceptsDrop(const QMimeData* mime, const QModelIndex& target) const;
  // Carries out an item drop on the row; true when accepted.
  bool dropItems(const QMimeData* mime, const QModelIndex& target);
  // Moves the dragged folder to the destination position; false when it is no folder (any more).
  bool dropFolder(const QMimeData* mime, int destination);
  // The two item drops, as the rows take them; true when accepted.
  bool dropOnAllItemsRow(const QStringList& values, const QUuid& target);
  bool dropIntoFolder(const QStringList& values, const std::optional<QUuid>& before, const QUuid& folder);

  void rebuild();

 private:
  struct Row {
    RowKind kind = RowKind::allItemsRow;
    QString tag;
    std::optional<QUuid> item;
    std::optional<QUuid> folder;
    QString title;
    QString count;
  };
  struct Group {
    Row top;
    std::vector<Row> children;
  };
  const Row* rowAt(const QModelIndex& index) const;

  OverlayLibraryController& controller_;
  LibrarySidebarState& state_;
  std::vector<Group> groups_;  // the top-level rows with their children
};

}  // namespace vidlark::library
