#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vidlark::lowerthird {

// A scheduled repeating timer; destroying it stops it, and no tick comes after that.
class RepeatingTimer {
 public:
  virtual ~RepeatingTimer() = default;
};

// Makes the repeating timers of the live-data services. The first tick comes one interval after scheduling, and
// every tick runs on the thread that scheduled the timer.
class TimerScheduler {
 public:
  virtual ~TimerScheduler() = default;
  virtual std::unique_ptr<RepeatingTimer> scheduleRepeating(std::chrono::milliseconds interval,
                                                            std::function<void()> tick) = 0;
};

}  // namespace vidlark::lowerthird
