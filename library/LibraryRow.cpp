/*
 * Lays out and paints one sidebar item row. Three static functions place the thumbnail square at
 * the leading edge, the trash square at the trailing edge and the name between them. paint draws
 * into those same rectangles, so the list's click tests and the drawing agree. The order is: the
 * thumbnail, clipped to a rounded square; its border; the film badge for videos; the elided name;
 * and, only while hovering, the trash symbol. Images built here are sized in device pixels and
 * tagged with the device pixel ratio so they stay sharp.
 */
#include "library/LibraryRow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "library/LibraryMessages.h"
#include "library/SidebarStyle.h"
#include "platform/desktop/Symbols.h"

namespace vidlark::library {

namespace style = sidebar_style;

QString LibraryRow::removeHelp() const {
  return isVideo ? messages::removeVideoHelp() : messages::removeImageHelp();
}

QRect LibraryRow::thumbnailRect(const QRect& row) {
  // For row QRect(0, 0, 200, 30), center().y() is 14, so the 24-pixel square spans x 2…25 and y
  // 3…26.
  return QRect(row.left() + 2, row.center().y() - kThumbnailSide / 2 + 1, kThumbnailSide, kThumbnailSide);
}

QRect LibraryRow::trashRect(const QRect& row) {
  // For the same row, right() is 199, so the trash spans x 177…192 and y 7…22.
  return QRect(row.right() - 6 - kTrashSide, row.center().y() - kTrashSide / 2 + 1, kTrashSide, kTrashSide);
}

QRect LibraryRow::nameRect(const QRect& row, bool hovering) {
  const int left = thumbnailRect(row).right() + 1 + kSpacing;
  // The name gives up room only while the trash shows. For that row its right edge is 169 when
  // hovering and 193 otherwise, with its left edge at 34.
  const int right = hovering ? trashRect(row).left() - kSpacing : row.right() - 6;
  return QRect(QPoint(left, row.top()), QPoint(right, row.bottom()));
}

void LibraryRow::paint(QPainter& painter, const QRect& row, const QPalette& palette, const QFont& font, bool hovering,
                       bool selected) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Without a paint device, the ratio falls back to 1.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

  // The thumbnail fills its rounded square; a placeholder symbol is drawn smaller, in the secondary colour.
  const QRectF thumb = thumbnailRect(row);
  QPainterPath rounded;
  rounded.addRoundedRect(thumb, 4, 4);
  // This inner save and restore confine the clip to the thumbnail, so the border, badge and name
  // drawn later are not clipped.
  painter.save();
  painter.setClipPath(rounded);
  if (thumbnailIsTemplate) {
    painter.fillPath(rounded, style::quaternaryFill(palette));
    QImage tinted =
        thumbnail.scaled((thumb.size() * 0.7 * ratio).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    tinted = tinted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&tinted);
    // SourceIn keeps the symbol's alpha but replaces its colour, so the whole shape takes the
    // secondary colour.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), style::secondary(palette));
    tint.end();
    tinted.setDevicePixelRatio(ratio);
    const QSizeF drawn = QSizeF(tinted.size()) / ratio;
    painter.drawImage(QPointF(thumb.center().x() - drawn.width() / 2, thumb.center().y() - drawn.height() / 2), tinted);
  } else if (!thumbnail.isNull()) {
    // Scaled to fill, centred.
    const QSizeF source = thumbnail.size();
    // Expanding scale covers the square and the clip crops the overflow. A 48×32 image becomes
    // 36×24, losing 6 pixels on each side.
    const QSizeF filled = source.scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(thumb.center().x() - filled.width() / 2, thumb.center().y() - filled.height() / 2,
                             filled.width(), filled.height()),
                      thumbnail);
  }
  painter.restore();
  painter.setPen(QPen(style::quaternary(palette), 1));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel inset puts the 1-pixel stroke on the pixel grid. The radius shrinks by the same
  // half pixel to match the clip.
  painter.drawRoundedRect(thumb.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);

  if (isVideo) {
    // The film badge in the bottom-trailing corner.
    const QRectF badge(thumb.right() - 1 - 10, thumb.bottom() - 1 - 8, 10, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRoundedRect(badge, 2, 2);
    const QImage film = desktop::symbolImage(QStringLiteral("film.fill"), (QSizeF(6, 6) * ratio).toSize(), Qt::white);
    QImage scaled = film;
    scaled.setDevicePixelRatio(ratio);
    // The 6×6 symbol is centred in the badge by offsetting half its logical size.
    painter.drawImage(QPointF(badge.center().x() - 3, badge.center().y() - 3), scaled);
  }

  const QRect name = nameRect(row, hovering);
  painter.setFont(font);
  painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  // Elision width comes from nameRect, so a name that fits becomes elided when hovering shows the
  // trash.
  const QString elided = QFontMetrics(font).elidedText(displayName, Qt::ElideRight, name.width());
  painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, elided);

  if (hovering) {
    const QRect trash = trashRect(row);
    QImage icon =
        desktop::symbolImage(QStringLiteral("trash"), (QSizeF(trash.size()) * ratio).toSize(), style::systemRed());
    icon.setDevicePixelRatio(ratio);
    painter.drawImage(trash.topLeft(), icon);
  }
  painter.restore();
}

}  // namespace vidlark::library
