#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace vidlark::library::sidebar_style {

// The sidebar's colours and text styles, derived from the widget's palette and font so that both appearances work.

inline QColor systemBlue() {
  return QColor(0x0a, 0x84, 0xff);
}

inline QColor systemRed() {
  return QColor(0xff, 0x3b, 0x30);
}

inline QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

// Secondary text and symbols.
inline QColor secondary(const QPalette& palette) {
  return withAlpha(palette.color(QPalette::WindowText), 0.55);
}

// Hairlines around thumbnails.
inline QColor quaternary(const QPalette& palette) {
  return withAlpha(palette.color(QPalette::WindowText), 0.18);
}

// Faint fills: the search row's background (at half of this), an empty thumbnail.
inline QColor quaternaryFill(const QPalette& palette) {
  return withAlpha(palette.color(QPalette::WindowText), 0.14);
}

inline QColor barMaterial(const QPalette& palette) {
  return palette.color(QPalette::Window);
}

inline QFont caption(QFont font) {
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

inline QFont callout(QFont font) {
  font.setPointSizeF(font.pointSizeF() * 0.95);
  font.setWeight(QFont::DemiBold);
  return font;
}

inline QFont headline(QFont font) {
  font.setWeight(QFont::Bold);
  return font;
}

}  // namespace vidlark::library::sidebar_style
