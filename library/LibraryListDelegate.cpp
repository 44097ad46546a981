/*
 * Paints and sizes every row of the sidebar's tree according to its RowKind. Item rows get the
 * view style's panel background, then a LibraryRow built from the controller's record and
 * thumbnail. Headers get an icon, a title and, for folders, an item count, and a folder's empty
 * text wraps in a caption font. The hovered row and the trash rectangle come from the LibraryList,
 * so the trash button is drawn, and its tooltip shown, only on the row under the pointer.
 */
#include "library/LibraryListDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "library/LibraryList.h"
#include "library/LibraryListModel.h"
#include "library/OverlayLibraryController.h"
#include "library/SidebarStyle.h"
#include "platform/desktop/Symbols.h"

namespace vidlark::library {

namespace style = sidebar_style;

using RowKind = LibraryListModel::RowKind;

LibraryListDelegate::LibraryListDelegate(LibraryList& list, OverlayLibraryController& controller)
    : QStyledItemDelegate(&list), list_(list), controller_(controller) {}

// A new row value is built on every paint and tooltip. The remove callback captures a copy of the
// item and the controller's address, so it deletes that item wherever the row value ends up.
LibraryRow LibraryListDelegate::rowFor(const OverlayLibraryItem& item) const {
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

void LibraryListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const RowKind kind = LibraryListModel::kind(index);
  switch (kind) {
    case RowKind::allItemsRow:
    case RowKind::folderRow:
    case RowKind::searchRow: {
      // Text and icon are cleared so the style draws only the selection and hover panel; the row's
      // own content comes from LibraryRow.
      QStyleOptionViewItem background = option;
      background.text.clear();
      background.icon = QIcon();
      QApplication::style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);
      // A row whose item the controller no longer lists keeps only its background.
      if (const OverlayLibraryItem* item = list_.listModel().item(index)) {
        // Only the row under the pointer passes true, so only that row is told to draw its trash
        // button.
        const bool hovering = index == list_.hoveredRow();
        rowFor(*item).paint(*painter, option.rect, option.palette, option.font, hovering,
                            option.state.testFlag(QStyle::State_Selected));
      }
      return;
    }
    case RowKind::allItemsHeader:
    case RowKind::folderHeader:
      paintHeader(*painter, option, index, kind == RowKind::folderHeader);
      return;
    case RowKind::emptyFolderText: {
      painter->save();
      painter->setFont(style::caption(option.font));
      painter->setPen(style::secondary(option.palette));
      // The inset of 2 on the left and 6 on the right removes the same 8 pixels that sizeHint
      // takes from its wrap width.
      painter->drawText(option.rect.adjusted(2, 2, -6, -2), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                        index.data(Qt::DisplayRole).toString());
      painter->restore();
      return;
    }
  }
}

void LibraryListDelegate::paintHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                      bool isFolder) const {
  painter.save();
  const QPalette& palette = option.palette;
  const QRect rect = option.rect.adjusted(2, 0, -6, 0);
  const int iconSide = 16;
  const QRect iconRect(rect.left(), rect.center().y() - iconSide / 2 + 1, iconSide, iconSide);
  // The icon is rendered in device pixels and tagged with the ratio. At a ratio of 2, a 32×32
  // image fills the 16-point square; with no paint device the ratio is taken as 1.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QImage icon = desktop::symbolImage(isFolder ? QStringLiteral("folder") : QStringLiteral("square.grid.2x2"),
                                     (QSizeF(iconSide, iconSide) * ratio).toSize(), style::systemBlue());
  icon.setDevicePixelRatio(ratio);
  painter.drawImage(iconRect.topLeft(), icon);
  // The title starts 7 pixels past the icon and, for All Items, runs to the right edge.
  QRect textRect(QPoint(iconRect.right() + 7, rect.top()), rect.bottomRight());
  if (isFolder) {
    // The number of items, right-aligned.
    // The interface fonts draw their digits at one width, so counts line up.
    const QFont countFont = style::caption(option.font);
    const QString count = index.data(LibraryListModel::countRole).toString();
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
    painter.setFont(countFont);
    painter.setPen(style::secondary(palette));
    painter.drawText(QRect(rect.right() - countWidth, rect.top(), countWidth + 1, rect.height()),
                     Qt::AlignVCenter | Qt::AlignRight, count);
    // This leaves an 8-pixel gap before the count. For example, with rect.right() at 200 and a
    // count 14 pixels wide, the title stops at 178.
    textRect.setRight(rect.right() - countWidth - 8);
  }
  // The All Items title uses the callout font; folder titles use the row's own font.
  const QFont font = isFolder ? option.font : style::callout(option.font);
  painter.setFont(font);
  painter.setPen(palette.color(QPalette::Text));
  const QString title = index.data(Qt::DisplayRole).toString();
  // Titles too long for the space end in an ellipsis instead of wrapping.
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(title, Qt::ElideRight, textRect.width()));
  painter.restore();
}

QSize LibraryListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  switch (LibraryListModel::kind(index)) {
    case RowKind::allItemsHeader:
    case RowKind::folderHeader:
      // Both kinds of header share one fixed height.
      return QSize(0, kHeaderHeight);
    case RowKind::emptyFolderText: {
      // Wrapped to the width the row gets.
      const int depth = index.parent().isValid() ? 1 : 0;
      const int width = std::max(80, list_.viewport()->width() - list_.indentation() * (depth + 1) - 8);
      const QRect bounds =
          QFontMetrics(style::caption(option.font))
              .boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
      // The measured text height gets 8 pixels of padding.
      return QSize(0, bounds.height() + 8);
    }
    default:
      // Item rows and search matches take LibraryRow's fixed height.
      return QSize(0, LibraryRow::kHeight);
  }
}

bool LibraryListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  // Only item rows carry an item id, so headers and the empty text never show the trash tooltip.
  if (event->type() == QEvent::ToolTip && index.isValid() && LibraryListModel::itemIDOf(index) &&
      list_.trashRect(index).contains(event->pos())) {
    if (const OverlayLibraryItem* item = list_.listModel().item(index)) {
      QToolTip::showText(event->globalPos(), rowFor(*item).removeHelp(), view);
      return true;
    }
  }
  // Hiding first means that moving off the trash button removes its tooltip before the default
  // handling runs.
  QToolTip::hideText();
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace vidlark::library
