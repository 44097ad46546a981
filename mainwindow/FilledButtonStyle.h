#pragma once

#include <QString>

class QPushButton;

namespace vidlark::mainwindow {

// The feed bar's two filled button looks: label colour on a rounded fill, padded 10 x 4, corner radius 5, drawn at
// 70% opacity while pressed.
struct GreenFilledButtonStyle {
  static QString styleSheet();
  static void apply(QPushButton& button);
};

struct WhiteFilledButtonStyle {
  static QString styleSheet();
  static void apply(QPushButton& button);
};

}  // namespace vidlark::mainwindow
