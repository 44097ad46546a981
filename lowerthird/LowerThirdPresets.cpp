/*
 * Edits the presets list in place, each operation returning whether it changed. Row arguments pass
 * through validRows, which drops rows outside the list, sorts them and removes duplicates, so
 * removeRows can delete from the highest row down without shifting the rows still to go.
 */
#include "lowerthird/LowerThirdPresets.h"

#include <algorithm>

namespace vidlark::lowerthird::presets {

namespace {

QList<qsizetype> validRows(QList<qsizetype> rows, qsizetype size) {
  rows.erase(std::remove_if(rows.begin(), rows.end(), [size](qsizetype row) { return row < 0 || row >= size; }),
             rows.end());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace

bool add(QStringList& list, const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    return false;
  }
  list.append(trimmed);
  return true;
}

bool saveUnique(QStringList& list, const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || list.contains(trimmed, Qt::CaseSensitive)) {
    return false;
  }
  list.append(trimmed);
  return true;
}

bool remove(QStringList& list, qsizetype row) {
  if (row < 0 || row >= list.size()) {
    return false;
  }
  list.removeAt(row);
  return true;
}

bool removeRows(QStringList& list, QList<qsizetype> rows) {
  rows = validRows(std::move(rows), list.size());
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    list.removeAt(*row);
  }
  return !rows.isEmpty();
}

bool move(QStringList& list, QList<qsizetype> rows, qsizetype destination) {
  rows = validRows(std::move(rows), list.size());
  if (rows.isEmpty()) {
    return false;
  }
  // List A B C D, rows {0}, destination 3: insertAt counts B and C, the kept rows before 3, so A
  // goes in at 2, giving B C A D.
  destination = std::clamp<qsizetype>(destination, 0, list.size());
  QStringList moved;
  QStringList rest;
  qsizetype insertAt = 0;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (rows.contains(i)) {
      moved.append(list[i]);
    } else {
      if (i < destination) {
        ++insertAt;
      }
      rest.append(list[i]);
    }
  }
  for (qsizetype i = 0; i < moved.size(); ++i) {
    rest.insert(insertAt + i, moved[i]);
  }
  // Moving rows onto their own place yields the same list and reports no change.
  if (rest == list) {
    return false;
  }
  list = std::move(rest);
  return true;
}

}  // namespace vidlark::lowerthird::presets
