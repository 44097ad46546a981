#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QAbstractButton;

namespace vidlark::desktop {

// The desktop has no character palette of its own, so this is ours: a popup grid of common emoji. Picking one
// emits picked() and closes the popup; clicking outside closes it without a pick.
class EmojiPalette : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kColumns = 8;
  static constexpr int kCellSize = 34;

  explicit EmojiPalette(QWidget* parent = nullptr);

  // The emoji the grid offers, in grid order.
  static const QStringList& emoji();

  // Shows the grid with its top-left corner at `globalPosition`, moved to stay on the screen.
  void popup(QPoint globalPosition);

  // The grid's button for an emoji (tests press it), or null.
  QAbstractButton* buttonFor(const QString& emoji) const;

 signals:
  void picked(const QString& emoji);
};

}  // namespace vidlark::desktop
