#include "mainwindow/ApplicationStyle.h"

#include <QMenu>
#include <QStyleFactory>

namespace vidlark::mainwindow {

ApplicationStyle::ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int ApplicationStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_Slider_AbsoluteSetButtons:
      return Qt::LeftButton;
    case SH_Slider_PageSetButtons:
      return Qt::MiddleButton;
    case SH_MenuBar_AltKeyNavigation:
      // Asked by an open menu when Alt alone is pressed (it would close itself); the menu bar keeps its Alt key.
      if (qobject_cast<const QMenu*>(widget)) {
        return 0;
      }
      break;
    default:
      break;
  }
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace vidlark::mainwindow
