/*
 * Builds the style sheets for the two filled push-button looks from one template that differs only
 * in its four colours, and applies them to a button.
 */
#include "mainwindow/FilledButtonStyle.h"

#include <QPushButton>

namespace vidlark::mainwindow {
namespace {

// Style sheets have no opacity; the pressed look blends label and fill at 70% alpha instead.
QString filledStyle(const QString& label, const QString& fill, const QString& pressedLabel,
                    const QString& pressedFill) {
  // The four colours fill %1 to %4 in order; the pressed rule overrides only the two colours, so
  // padding, border and radius stay the same.
  return QStringLiteral(
             "QPushButton { color: %1; background-color: %2; padding: 4px 10px; border: none; border-radius: 5px; }"
             " QPushButton:pressed { color: %3; background-color: %4; }")
      .arg(label, fill, pressedLabel, pressedFill);
}

}  // namespace

QString GreenFilledButtonStyle::styleSheet() {
  // 179 of 255 is about 0.70, the pressed alpha for both the white label and the green fill.
  return filledStyle(QStringLiteral("white"), QStringLiteral("rgb(52, 199, 89)"),
                     QStringLiteral("rgba(255, 255, 255, 179)"), QStringLiteral("rgba(52, 199, 89, 179)"));
}

// setStyleSheet replaces any style sheet the button already had.
void GreenFilledButtonStyle::apply(QPushButton& button) {
  button.setStyleSheet(styleSheet());
}

QString WhiteFilledButtonStyle::styleSheet() {
  return filledStyle(QStringLiteral("black"), QStringLiteral("white"), QStringLiteral("rgba(0, 0, 0, 179)"),
                     QStringLiteral("rgba(255, 255, 255, 179)"));
}

void WhiteFilledButtonStyle::apply(QPushButton& button) {
  button.setStyleSheet(styleSheet());
}

}  // namespace vidlark::mainwindow
