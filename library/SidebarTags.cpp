/*
 * Builds and reads the small string formats of the sidebar: list row tags, the stored list of
 * collapsed folder ids, the search filter and the plain-text drag payload. Each writer has a
 * matching reader in this file, and the readers skip pieces they cannot parse instead of failing.
 */
#include "library/SidebarTags.h"

#include <QStringList>

namespace vidlark::library {

QString allItemsRowTag(const QUuid& itemID) {
  // For example "all|" followed by idString of the item id.
  return QStringLiteral("all|") + idString(itemID);
}

QString folderRowTag(const QUuid& folderID, const QUuid& itemID) {
  return QStringLiteral("folder|") + idString(folderID) + QLatin1Char('|') + idString(itemID);
}

std::optional<QUuid> itemID(const QString& rowTag) {
  const QStringList pieces = rowTag.split(QLatin1Char('|'));
  return parseIdString(pieces.isEmpty() ? QString() : pieces.back());
}

QSet<QUuid> collapsedFolderIDs(const QString& raw) {
  QSet<QUuid> ids;
  // SkipEmptyParts means an empty string gives an empty set and ",a,,b" yields only the two pieces
  // a and b.
  for (const QString& piece : raw.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (const auto id = parseIdString(piece)) {
      ids.insert(*id);
    }
  }
  return ids;
}

QString collapsedFolderIDsRaw(const QSet<QUuid>& ids) {
  QStringList pieces;
  // A QSet has no fixed order, so the joined text can list the same ids in any order; reading it
  // back gives the same set.
  for (const QUuid& id : ids) {
    pieces.append(idString(id));
  }
  return pieces.join(QLatin1Char(','));
}

bool isSearching(const QString& searchText) {
  return !searchText.trimmed().isEmpty();
}

std::vector<OverlayLibraryItem> filteredItems(const std::vector<OverlayLibraryItem>& items, const QString& searchText) {
  const QString query = searchText.trimmed();
  // A blank query returns every item unchanged; otherwise "  cat " is searched as "cat" and
  // matches a display name such as "Black Cat".
  if (query.isEmpty()) {
    return items;
  }
  std::vector<OverlayLibraryItem> matches;
  for (const OverlayLibraryItem& item : items) {
    if (item.displayName.contains(query, Qt::CaseInsensitive)) {
      matches.push_back(item);
    }
  }
  return matches;
}

QString dragPayload(const std::vector<QUuid>& itemIDs) {
  QStringList lines;
  for (const QUuid& id : itemIDs) {
    lines.append(idString(id));
  }
  return lines.join(QLatin1Char('\n'));
}

QStringList droppedValues(const QString& plainText) {
  QStringList values;
  // Blank lines are skipped, so a payload from dragPayload reads back as its ids' strings in the
  // same order.
  for (const QString& line : plainText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // Text from other programs may end its lines with CR LF.
    values.append(line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
  }
  return values;
}

}  // namespace vidlark::library
