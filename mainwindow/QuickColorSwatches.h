#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>

#include "platform/settings/BoundSetting.h"

namespace vidlark::mainwindow {

// The quick colours offered by the colour popovers, in their order.
struct QuickColorSwatch {
  const char* name;
  const char* hex;
};
inline constexpr std::array<QuickColorSwatch, 7> quickColorSwatches = {{{"Red", "D32F2F"},
                                                                        {"Blue", "1565C0"},
                                                                        {"Green", "2E7D32"},
                                                                        {"Gold", "FFD100"},
                                                                        {"White", "FFFFFF"},
                                                                        {"Black", "000000"},
                                                                        {"Gray", "757575"}}};

// The colour wheel: a circle of the hues from red round to red, with a faint edge in `primary`, in a 16 x 16
// frame centred in `frame`.
void paintColorWheelIcon(QPainter& painter, const QRectF& frame, const QColor& primary);

// One swatch: a 26-point circle of its colour with a faint edge; a click stores its hex and then calls `picked`.
class ColorSwatchButton final : public QAbstractButton {
  Q_OBJECT

 public:
  ColorSwatchButton(const QuickColorSwatch& swatch, settings::BoundSetting<QString>& color,
                    std::function<void()> picked, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(26, 26); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};

// The row of all swatches, 10 apart with 10 around, for one colour setting.
QWidget* makeSwatchStrip(settings::BoundSetting<QString>& color, std::function<void()> picked, QWidget* parent);

}  // namespace vidlark::mainwindow
