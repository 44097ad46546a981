#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "lowerthird/TimerScheduler.h"
#include "platform/dispatch/Clock.h"

namespace vidlark::lowerthird::test {

// Repeating timers that tick only when the test advances the manual clock, once per interval passed, on the
// advancing thread.
class ManualTimerScheduler final : public TimerScheduler {
 public:
  explicit ManualTimerScheduler(dispatch::ManualClock& clock) : clock_(clock) {}

  std::unique_ptr<RepeatingTimer> scheduleRepeating(std::chrono::milliseconds interval,
                                                    std::function<void()> tick) override {
    return std::make_unique<Timer>(clock_, interval, std::move(tick), *this);
  }

  // Timers scheduled and not yet destroyed.
  int liveTimers() const { return live_; }
  int scheduledTotal() const { return scheduled_; }

 private:
  class Timer final : public RepeatingTimer {
   public:
    Timer(dispatch::ManualClock& clock, std::chrono::milliseconds interval, std::function<void()> tick,
          ManualTimerScheduler& owner)
        : clock_(clock), owner_(owner), interval_(interval), next_(clock.now() + interval), tick_(std::move(tick)) {
      ++owner_.live_;
      ++owner_.scheduled_;
      // The clock may call a listener it copied just before this timer went; the flag keeps that call harmless.
      listener_ = clock_.addListener([this, alive = alive_](std::chrono::nanoseconds now) {
        while (*alive && now >= next_) {
          next_ += interval_;
          tick_();
        }
      });
    }
    ~Timer() override {
      *alive_ = false;
      clock_.removeListener(listener_);
      --owner_.live_;
    }

   private:
    dispatch::ManualClock& clock_;
    ManualTimerScheduler& owner_;
    std::chrono::nanoseconds interval_;
    std::chrono::nanoseconds next_;
    std::function<void()> tick_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int listener_ = 0;
  };

  dispatch::ManualClock& clock_;
  int live_ = 0;
  int scheduled_ = 0;
};

}  // namespace vidlark::lowerthird::test
