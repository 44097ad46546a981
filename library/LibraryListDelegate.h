#pragma once

#include <QStyledItemDelegate>

#include "library/LibraryRow.h"
#include "library/OverlayLibraryItem.h"

namespace vidlark::library {

class LibraryList;
class OverlayLibraryController;

// Draws every kind of row of the sidebar's list: item rows through LibraryRow (with the trash button on the row
// the pointer is over), the two kinds of group header and a folder's empty text; gives their heights and the trash
// button's help text.
class LibraryListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 26;

  LibraryListDelegate(LibraryList& list, OverlayLibraryController& controller);

  // The row view of an item, its trash button wired to delete the item.
  LibraryRow rowFor(const OverlayLibraryItem& item) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  void paintHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   bool isFolder) const;

  LibraryList& list_;
  OverlayLibraryController& controller_;
};

}  // namespace vidlark::library
