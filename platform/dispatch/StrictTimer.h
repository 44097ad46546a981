#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/SerialQueue.h"

namespace vidlark::dispatch {

// A strict repeating timer: the first tick comes at once on start(), then one every interval, on deadlines counted
// from the start so that lateness never accumulates. Handlers run on the given queue. A tick that comes while the
// previous one still waits on the queue is merged into it, so a slow handler never builds a backlog.
//
// With a ManualClock the timer has no thread: it ticks when the test advances the clock, once per deadline passed.
class StrictTimer {
 public:
  using Handler = std::function<void()>;

  StrictTimer(SerialQueue& queue, std::chrono::nanoseconds interval, Handler handler);
  StrictTimer(SerialQueue& queue, std::chrono::nanoseconds interval, Handler handler, ManualClock& clock);
  ~StrictTimer();
  StrictTimer(const StrictTimer&) = delete;
  StrictTimer& operator=(const StrictTimer&) = delete;

  void start();
  // After stop() returns no new tick is delivered. Safe to call from the handler.
  void stop();
  bool isRunning() const { return running_->load(); }

  // Ticks handed to the queue so far (merged ticks count once).
  std::uint64_t ticksDelivered() const { return state_->delivered.load(); }

 private:
  struct State {
    std::atomic<bool> pending{false};
    std::atomic<std::uint64_t> delivered{0};
  };

  void deliver();
  void runTimerFd();
  void onManualAdvance(std::chrono::nanoseconds now);

  SerialQueue& queue_;
  std::chrono::nanoseconds interval_;
  Handler handler_;
  ManualClock* manualClock_ = nullptr;
  int listenerId_ = 0;
  std::chrono::nanoseconds manualStart_{0};
  std::uint64_t manualTicks_ = 0;

  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<State> state_ = std::make_shared<State>();
  int timerFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace vidlark::dispatch
