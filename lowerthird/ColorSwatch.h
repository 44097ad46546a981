#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <functional>

#include "lowerthird/LowerThirdTexts.h"

namespace vidlark::lowerthird {

// One quick-colour swatch: a 26-point circle of the colour with a faint edge, no bezel, the colour's name as its
// tooltip and accessible name.
class ColorSwatchButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kDiameter = 26;

  ColorSwatchButton(const texts::ColorSwatch& swatch, QWidget* parent = nullptr);

  // Six digits, no number sign.
  QString hex() const { return hex_; }
  QSize sizeHint() const override { return QSize(kDiameter, kDiameter); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString hex_;
  QColor colour_;
};

// The swatch strip: one swatch per quick colour in their order, 10 apart with 10 around. A click hands the swatch's
// hex to `picked`.
QWidget* makeSwatchStrip(std::function<void(const QString& hex)> picked, QWidget* parent);

// The popover of a colour button: the seven quick swatches in a row. Picking one stores its hex through `store`
// and closes the popover; so does clicking outside it (without storing). closed() tells the owner either way.
class QuickColorPopover : public QFrame {
  Q_OBJECT

 public:
  QuickColorPopover(std::function<void(const QString& hex)> store, QWidget* parent = nullptr);

  // Shows the popover below `anchor`.
  void popupBelow(QWidget* anchor);
  ColorSwatchButton* swatch(const QString& hex) const;

 signals:
  void closed();

 protected:
  void hideEvent(QHideEvent* event) override;
};

// The colour-wheel glyph: a circle filled with the colours of the wheel and a faint outline in `primary`, 16 points.
QIcon colorWheelIcon(const QColor& primary);
// The same glyph painted straight onto `painter`, centred in `frame`.
void paintColorWheel(QPainter& painter, const QRectF& frame, const QColor& primary);

}  // namespace vidlark::lowerthird
