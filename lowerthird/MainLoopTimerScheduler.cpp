/*
 * Implements TimerScheduler with one QTimer owned by each returned handle. Dropping the handle
 * destroys the QTimer and stops the ticks. The timer starts at once, and the first tick comes one
 * interval later.
 */
#include "lowerthird/MainLoopTimerScheduler.h"

#include <QTimer>

namespace vidlark::lowerthird {

namespace {

class QtRepeatingTimer final : public RepeatingTimer {
 public:
  QtRepeatingTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
    // A coarse timer lets Qt shift each tick by a few percent of the interval to batch wakeups.
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start(interval);
  }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<RepeatingTimer> MainLoopTimerScheduler::scheduleRepeating(std::chrono::milliseconds interval,
                                                                          std::function<void()> tick) {
  return std::make_unique<QtRepeatingTimer>(interval, std::move(tick));
}

}  // namespace vidlark::lowerthird
