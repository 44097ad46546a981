#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/cmio/Error.h"
#include "platform/cmio/MediaTime.h"
#include "platform/cmio/PixelBufferPool.h"
#include "platform/cmio/Uuid.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/HelperThread.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/dispatch/StrictTimer.h"
#include "platform/log/Logger.h"

namespace vidlark::cmio {

// What the extension's objects get from the machine they run on: the host time clock (which also drives their
// timers), the wall clock, where log records go, pixel memory, a second thread for each frame's work, and the
// register of published identifiers.
// The real machine uses the default constructor; the test host hands in a manual clock and a capturing sink.
class Context {
 public:
  // Seconds since 1970-01-01 00:00:00 UTC.
  using WallClock = std::function<double()>;

  Context();
  Context(dispatch::ManualClock& clock, WallClock wallClock, std::shared_ptr<log::Sink> sink);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The host time clock: monotonic, in nanoseconds.
  MediaTime hostTime() const;
  double wallClockSeconds() const { return wallClock_(); }

  // A strict repeating timer counted on the host time clock; the first tick comes at once on start().
  std::unique_ptr<dispatch::StrictTimer> makeStrictTimer(dispatch::SerialQueue& queue,
                                                         std::chrono::nanoseconds interval,
                                                         dispatch::StrictTimer::Handler handler) const;

  const std::shared_ptr<log::Sink>& logSink() const { return sink_; }

  Result<std::shared_ptr<PixelBufferPool>> createPixelBufferPool(const PixelBufferAttributes& attributes) const;
  // Simulates a machine that has no memory for pixel buffers (test hosts).
  void setRefusesPixelBufferPools(bool refuses) { refusesPools_ = refuses; }

  // The one helper thread that the steps of a frame share (its copy into a sample, then the sample's conversion),
  // so that each half of the rows stays on one thread. Made on first use; nothing when the system gives no thread.
  std::shared_ptr<dispatch::HelperThread> frameHelper();

  // Device and stream identifiers are unique among everything published here.
  std::optional<Error> publishIdentifier(const Uuid& identifier, const char* kind);
  void withdrawIdentifier(const Uuid& identifier);

 private:
  dispatch::SteadyClock steadyClock_;
  const dispatch::Clock* clock_;
  dispatch::ManualClock* manualClock_ = nullptr;
  WallClock wallClock_;
  std::shared_ptr<log::Sink> sink_;
  bool refusesPools_ = false;

  std::mutex mutex_;
  std::set<Uuid> published_;
  std::shared_ptr<dispatch::HelperThread> frameHelper_;
  bool frameHelperTried_ = false;
};

}  // namespace vidlark::cmio
