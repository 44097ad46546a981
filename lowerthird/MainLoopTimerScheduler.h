#pragma once

#include "lowerthird/TimerScheduler.h"

namespace vidlark::lowerthird {

// Repeating timers on the calling thread's Qt event loop (the GUI thread for the services).
class MainLoopTimerScheduler final : public TimerScheduler {
 public:
  std::unique_ptr<RepeatingTimer> scheduleRepeating(std::chrono::milliseconds interval,
                                                    std::function<void()> tick) override;
};

}  // namespace vidlark::lowerthird
