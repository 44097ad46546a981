/*
 * Supplies the services that the camera objects draw from one shared Context: host time, the wall
 * clock, the log sink, pixel buffer pools, a frame helper thread made once, and the register of
 * published identifiers. The manual-clock constructor points host time and timers at the same test
 * clock, so advancing it moves both. The helper thread and the identifier register sit behind one
 * mutex. The other members are set at construction, or by the plain pool-refusal setter.
 */
#include "platform/cmio/Context.h"

#include "platform/cmio/Status.h"

#include <system_error>

namespace vidlark::cmio {

namespace {

double systemWallClock() {
  // system_clock counts from the Unix epoch, which gives the seconds since 1970 UTC that WallClock
  // promises, with fractions.
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// clock_ points at this object's own steadyClock_. manualClock_ stays null, so timers are made
// without a test clock.
Context::Context() : clock_(&steadyClock_), wallClock_(&systemWallClock), sink_(log::defaultSink()) {}

Context::Context(dispatch::ManualClock& clock, WallClock wallClock, std::shared_ptr<log::Sink> sink)
    : clock_(&clock), manualClock_(&clock), wallClock_(std::move(wallClock)), sink_(std::move(sink)) {
  // A null sink is replaced by the default one.
  if (!sink_) {
    sink_ = log::defaultSink();
  }
}

MediaTime Context::hostTime() const {
  // Host time is the clock's nanosecond count. With a manual clock, it is whatever the test has
  // advanced it to.
  return MediaTime::fromNanoseconds(clock_->now().count());
}

std::unique_ptr<dispatch::StrictTimer> Context::makeStrictTimer(dispatch::SerialQueue& queue,
                                                                std::chrono::nanoseconds interval,
                                                                dispatch::StrictTimer::Handler handler) const {
  // With a manual clock the timer is built on it, so a test fires ticks by advancing that clock;
  // otherwise the timer is built without one.
  if (manualClock_ != nullptr) {
    return std::make_unique<dispatch::StrictTimer>(queue, interval, std::move(handler), *manualClock_);
  }
  return std::make_unique<dispatch::StrictTimer>(queue, interval, std::move(handler));
}

Result<std::shared_ptr<PixelBufferPool>> Context::createPixelBufferPool(const PixelBufferAttributes& attributes) const {
  // Test hosts set this flag to make every pool request fail with allocationFailed.
  if (refusesPools_) {
    return Error{statusCode(Status::allocationFailed), "no memory for pixel buffers"};
  }
  return PixelBufferPool::create(attributes);
}

std::shared_ptr<dispatch::HelperThread> Context::frameHelper() {
  std::lock_guard lock(mutex_);
  // Creation is tried only once. If the system refuses a thread, later calls return null without
  // trying again, and the frame's work stays on the asking thread.
  if (!frameHelperTried_) {
    frameHelperTried_ = true;
    try {
      frameHelper_ = std::make_shared<dispatch::HelperThread>();
    } catch (const std::system_error&) {
      // Each frame's work then runs on the thread that asks for it alone.
    }
  }
  return frameHelper_;
}

std::optional<Error> Context::publishIdentifier(const Uuid& identifier, const char* kind) {
  std::lock_guard lock(mutex_);
  // set::insert reports false for an identifier already present. A second publish of the same ID,
  // even for another device, then fails with invalidArgument and leaves the first entry in place.
  if (!published_.insert(identifier).second) {
    return Error{statusCode(Status::invalidArgument),
                 std::string("a ") + kind + " with the identifier " + identifier.string() + " is already published"};
  }
  return std::nullopt;
}

void Context::withdrawIdentifier(const Uuid& identifier) {
  std::lock_guard lock(mutex_);
  // Erasing an identifier that is not published does nothing.
  published_.erase(identifier);
}

}  // namespace vidlark::cmio
