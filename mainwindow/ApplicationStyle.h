#pragma once

#include <QProxyStyle>

namespace vidlark::mainwindow {

// The application's style: Fusion with two habits of a desktop user kept. A click on a slider's track puts the
// thumb where the click lands (the middle button steps by a page), so that one click on the seek slider jumps
// there instead of moving a few milliseconds. A bare Alt press leaves an open menu open: it is the key held while
// choosing an item for its other meaning (the About item's hidden panel), and window managers that take
// Alt-and-click for themselves leave pressing it over the open menu as the only way to hold it.
class ApplicationStyle final : public QProxyStyle {
  Q_OBJECT

 public:
  ApplicationStyle();

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace vidlark::mainwindow
