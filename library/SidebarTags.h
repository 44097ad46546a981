#pragma once

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/OverlayLibraryItem.h"

namespace vidlark::library {

// Row tags: the sidebar list selects rows by "all|<item id>" (All Items and search rows) and
// "folder|<folder id>|<item id>" (rows inside a folder group).
QString allItemsRowTag(const QUuid& itemID);
QString folderRowTag(const QUuid& folderID, const QUuid& itemID);
// The item id of a tag: its last "|" piece as a UUID; none when that piece is not one. The folder id inside a
// folder-row tag is never read.
std::optional<QUuid> itemID(const QString& rowTag);

// The collapsed folder groups, stored as their ids joined by ",". Reading drops empty pieces and pieces that are
// not ids; writing joins every id of the set.
QSet<QUuid> collapsedFolderIDs(const QString& raw);
QString collapsedFolderIDsRaw(const QSet<QUuid>& ids);

// The search: a query that trims to nothing is no search. Matching is on the display name only, case-insensitive,
// in library order.
bool isSearching(const QString& searchText);
std::vector<OverlayLibraryItem> filteredItems(const std::vector<OverlayLibraryItem>& items, const QString& searchText);

// Drag payloads: several item ids travel as one plain text, one per line.
QString dragPayload(const std::vector<QUuid>& itemIDs);
QStringList droppedValues(const QString& plainText);

}  // namespace vidlark::library
