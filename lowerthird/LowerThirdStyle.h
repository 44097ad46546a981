#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

#include <string_view>

namespace vidlark::lowerthird::style {

// The lower-third windows' text styles and colours, derived from the widget's palette and font so that both
// appearances work.

inline QString text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline QColor secondary(const QPalette& palette) {
  QColor colour = palette.color(QPalette::WindowText);
  colour.setAlphaF(0.55f);
  return colour;
}

inline QColor systemRed() {
  return QColor(0xff, 0x3b, 0x30);
}

inline QFont caption(QFont font) {
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

inline QFont headline(QFont font) {
  font.setWeight(QFont::Bold);
  return font;
}

// A label in the caption font, in the secondary colour or in red.
inline QLabel* captionLabel(QWidget* parent, bool red = false) {
  auto* label = new QLabel(parent);
  label->setFont(caption(label->font()));
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, red ? systemRed() : secondary(palette));
  label->setPalette(palette);
  return label;
}

}  // namespace vidlark::lowerthird::style
