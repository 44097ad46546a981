#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

#include "platform/text/Font.h"
#include "platform/text/LayerCanvas.h"

namespace vidlark::mainwindow {

// Draws a heads-up readout (text and small shapes) in top-left coordinates into a transparent layer, with one
// drop shadow cast by everything in it.
class PreviewReadout {
 public:
  // The height of one line of `font`.
  static double lineHeight(const text::Font& font);
  // The width `text` takes in `font` with `tracking` points added after every character.
  static double textWidth(const QString& text, const text::Font& font, double tracking = 0);

  // Draws `text` with its top-left corner at `topLeft`.
  void text(const QString& text, const text::Font& font, QPointF topLeft, QColor color, double tracking = 0);
  void disc(const QRectF& rect, QColor color);

  // A layer of `size` with the drawing of `draw`, over its shadow when there is one.
  static QImage layer(QSize size, const std::optional<text::Shadow>& shadow,
                      const std::function<void(PreviewReadout&)>& draw);

 private:
  explicit PreviewReadout(text::LayerCanvas& canvas, double height) : canvas_(canvas), height_(height) {}

  text::LayerCanvas& canvas_;
  double height_;
};

}  // namespace vidlark::mainwindow
