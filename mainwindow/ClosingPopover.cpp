#include "mainwindow/ClosingPopover.h"

#include <utility>

namespace vidlark::mainwindow {

ClosingPopover::ClosingPopover(QWidget* anchor, std::function<void()> closed)
    : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), closed_(std::move(closed)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
}

void ClosingPopover::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  if (closed_) {
    // Cleared before the call, so a close from inside the callback cannot run it twice.
    std::function<void()> closed = std::move(closed_);
    closed_ = {};
    closed();
  }
  close();
}

}  // namespace vidlark::mainwindow
