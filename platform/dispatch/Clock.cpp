/*
 * Supplies the two clocks: one reads the system's steady clock, the other holds a time that moves
 * only through advance(). Every member of the manual clock takes its mutex, so it may be read and
 * advanced from different threads.
 */
#include "platform/dispatch/Clock.h"

#include <algorithm>

namespace vidlark::dispatch {

std::chrono::nanoseconds SteadyClock::now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::chrono::nanoseconds ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

// Listeners are copied under the lock and called after it, each with the same new time; one
// removed while the calls run is still called this once.
void ManualClock::advance(std::chrono::nanoseconds step) {
  std::vector<Listener> toNotify;
  std::chrono::nanoseconds current;
  {
    std::lock_guard lock(mutex_);
    now_ += step;
    current = now_;
    for (const auto& entry : listeners_) {
      toNotify.push_back(entry.second);
    }
  }
  // Outside the lock: a listener may read the clock.
  for (const Listener& listener : toNotify) {
    listener(current);
  }
}

int ManualClock::addListener(Listener listener) {
  std::lock_guard lock(mutex_);
  // Ids start at 1 and only grow, so a removed id is never handed out again.
  const int id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void ManualClock::removeListener(int id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& e) { return e.first == id; }),
                   listeners_.end());
}

}  // namespace vidlark::dispatch
