#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vidlark::lowerthird::presets {

// The operations on the presets list (bar texts kept for reuse, in menu order; the same text may stand twice).
// Each returns whether the list changed, so the caller stores it only then.

// Appends the text trimmed of white space and newlines; blank text adds nothing. No duplicate check.
bool add(QStringList& list, const QString& text);

// Appends the trimmed text unless it is blank or already in the list (exact, case-sensitive): the menu's save.
bool saveUnique(QStringList& list, const QString& text);

// Removes the element at `row`; a row no longer in the list (a second click on a removed row) is ignored.
bool remove(QStringList& list, qsizetype row);

// Removes the elements at the given rows (any order; rows outside the list are ignored).
bool removeRows(QStringList& list, QList<qsizetype> rows);

// Moves the elements at `rows` so that they land, in their order, before the element that stood at `destination`
// before the move (the list's size puts them at the end).
bool move(QStringList& list, QList<qsizetype> rows, qsizetype destination);

}  // namespace vidlark::lowerthird::presets
