#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace vidlark::dispatch {

// A monotonic clock: time since an arbitrary fixed point, never going back.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::nanoseconds now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  std::chrono::nanoseconds now() const override;
};

// A clock that moves only when a test moves it. Timers made on it tick from advance().
class ManualClock final : public Clock {
 public:
  using Listener = std::function<void(std::chrono::nanoseconds now)>;

  explicit ManualClock(std::chrono::nanoseconds start = std::chrono::nanoseconds(0)) : now_(start) {}

  std::chrono::nanoseconds now() const override;
  void advance(std::chrono::nanoseconds step);

  // Listeners are told the new time after each advance. The returned id removes it again.
  int addListener(Listener listener);
  void removeListener(int id);

 private:
  mutable std::mutex mutex_;
  std::chrono::nanoseconds now_;
  int nextId_ = 1;
  std::vector<std::pair<int, Listener>> listeners_;
};

}  // namespace vidlark::dispatch
