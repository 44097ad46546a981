#pragma once

#include <QApplication>
#include <QFont>

namespace vidlark {

// The text styles the windows use, sized from the desktop's own font: its body text stands for 13 points.
enum class TextStyle { largeTitle, title2, headline, body, callout, subheadline, caption, caption2 };

inline QFont systemFont(double points, bool bold = false) {
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() * points / 13.0);
  font.setBold(bold);
  return font;
}

inline QFont systemFont(TextStyle style) {
  switch (style) {
    case TextStyle::largeTitle:
      return systemFont(26);
    case TextStyle::callout:
      return systemFont(12);
    case TextStyle::subheadline:
      return systemFont(11);
    case TextStyle::body:
      return systemFont(13);
    case TextStyle::headline:
      return systemFont(13, true);
    case TextStyle::title2:
      return systemFont(17);
    case TextStyle::caption:
      return systemFont(10);
    case TextStyle::caption2:
      return systemFont(10);
  }
  return systemFont(13);
}

}  // namespace vidlark
