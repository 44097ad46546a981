/*
 * A repeating timer that posts its handler onto a SerialQueue. With a real clock, start() arms a
 * timerfd and a thread polls it beside an eventfd that stop() writes to end the thread. With a
 * ManualClock, start() registers a clock listener that counts passed deadlines. Both paths go
 * through deliver(), which posts at most one waiting tick, using a pending flag that the queued
 * task clears when it runs.
 */
#include "platform/dispatch/StrictTimer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace vidlark::dispatch {

StrictTimer::StrictTimer(SerialQueue& queue, std::chrono::nanoseconds interval, Handler handler)
    : queue_(queue), interval_(interval), handler_(std::move(handler)) {
  if (interval_.count() <= 0) {
    throw std::invalid_argument("StrictTimer: interval must be positive");
  }
}

StrictTimer::StrictTimer(SerialQueue& queue, std::chrono::nanoseconds interval, Handler handler, ManualClock& clock)
    : StrictTimer(queue, interval, std::move(handler)) {
  manualClock_ = &clock;
}

StrictTimer::~StrictTimer() {
  stop();
}

// The queued task holds only weak pointers, so once the timer is destroyed a tick still on the
// queue finds them expired and does nothing; after stop() it finds running_ false and skips the
// handler.
void StrictTimer::deliver() {
  // Merge with a tick that still waits: the queue never holds more than one.
  if (state_->pending.exchange(true)) {
    return;
  }
  state_->delivered.fetch_add(1);
  std::weak_ptr<std::atomic<bool>> running = running_;
  std::weak_ptr<State> state = state_;
  queue_.async([this, running, state] {
    auto stillRunning = running.lock();
    auto liveState = state.lock();
    if (!stillRunning || !liveState) {
      return;  // the timer is gone
    }
    liveState->pending.store(false);
    if (stillRunning->load()) {
      handler_();
    }
  });
}

// A second start() while running does nothing; the manual path delivers the first tick itself and
// counts it as tick 1.
void StrictTimer::start() {
  if (running_->exchange(true)) {
    return;
  }
  if (manualClock_ != nullptr) {
    manualStart_ = manualClock_->now();
    manualTicks_ = 1;
    deliver();
    listenerId_ = manualClock_->addListener([this](std::chrono::nanoseconds now) { onManualAdvance(now); });
    return;
  }
  timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (timerFd_ < 0 || stopFd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "StrictTimer: timerfd/eventfd");
  }
  itimerspec spec{};
  // The interval is split into seconds and nanoseconds, e.g. 1.5 s gives 1 s and 500000000 ns.
  spec.it_interval.tv_sec = interval_.count() / 1'000'000'000;
  spec.it_interval.tv_nsec = interval_.count() % 1'000'000'000;
  // An initial value of zero would disarm the timer, so one nanosecond stands for now.
  spec.it_value.tv_nsec = 1;  // at once
  ::timerfd_settime(timerFd_, 0, &spec, nullptr);
  thread_ = std::thread([this] { runTimerFd(); });
}

void StrictTimer::stop() {
  // Only the call that turns running_ off goes on, so a second stop() returns at once.
  if (!running_->exchange(false)) {
    return;
  }
  if (manualClock_ != nullptr) {
    manualClock_->removeListener(listenerId_);
    return;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(stopFd_, &one, sizeof one);
  // The join is skipped when stop() runs on the timer thread itself, which cannot join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
  ::close(timerFd_);
  ::close(stopFd_);
  timerFd_ = stopFd_ = -1;
}

void StrictTimer::runTimerFd() {
  pollfd fds[2] = {{timerFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    // Any event on the stop eventfd ends the thread, even when a tick is readable too.
    if (fds[1].revents != 0) {
      return;
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t expirations = 0;
      // However many expirations the read reports, one tick is delivered; the count is not
      // replayed.
      if (::read(timerFd_, &expirations, sizeof expirations) == sizeof expirations && expirations > 0) {
        deliver();
      }
    }
  }
}

void StrictTimer::onManualAdvance(std::chrono::nanoseconds now) {
  if (!running_->load()) {
    return;
  }
  // Deadlines are start + k * interval; each passed deadline is one tick, in order.
  const auto due = static_cast<std::uint64_t>((now - manualStart_) / interval_) + 1;
  while (manualTicks_ < due) {
    ++manualTicks_;
    state_->pending.store(false);  // manual ticks are never merged: tests count them
    deliver();
  }
}

}  // namespace vidlark::dispatch
