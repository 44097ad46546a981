#pragma once

#include <QFrame>

#include <functional>

class QHideEvent;

namespace vidlark::mainwindow {

// A popover that tells its owner when it goes, however it goes (a pick, a click outside, Escape), exactly once,
// and then deletes itself.
class ClosingPopover final : public QFrame {
 public:
  ClosingPopover(QWidget* anchor, std::function<void()> closed);

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  std::function<void()> closed_;
};

}  // namespace vidlark::mainwindow
