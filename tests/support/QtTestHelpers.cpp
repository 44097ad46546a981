/*
 * Polls a condition while running the Qt event loop, so a test can wait for replies and signals
 * that only arrive while events are processed.
 */
#include "tests/support/QtTestHelpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vidlark::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(timeout);
  while (!condition()) {
    if (deadline.hasExpired()) {
      // Checks once more after the deadline, so a condition that became true during the last batch
      // of events still counts as met.
      return condition();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace vidlark::test
