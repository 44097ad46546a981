#pragma once

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

namespace vidlark::library {

// One item row of the sidebar: the thumbnail (with a film badge for videos), the name, and, while the pointer is
// over the row, the trash button. The list draws it and routes clicks on the trash rectangle to onRemove.
struct LibraryRow {
  static constexpr int kHeight = 30;
  static constexpr int kThumbnailSide = 24;
  static constexpr int kSpacing = 8;
  static constexpr int kTrashSide = 16;

  QImage thumbnail;
  bool thumbnailIsTemplate = false;  // a monochrome symbol (the video placeholder), tinted when drawn
  QString displayName;
  bool isVideo = false;
  std::function<void()> onRemove;

  QString removeHelp() const;

  static QRect thumbnailRect(const QRect& row);
  static QRect trashRect(const QRect& row);
  static QRect nameRect(const QRect& row, bool hovering);

  // `selected` switches the name to the palette's highlighted text.
  void paint(QPainter& painter, const QRect& row, const QPalette& palette, const QFont& font, bool hovering,
             bool selected) const;
};

}  // namespace vidlark::library
