#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cmio/Context.h"
#include "platform/cmio/ExtensionHost.h"
#include "platform/dispatch/Clock.h"
#include "platform/log/Logger.h"
#include "testing/log/CapturingSink.h"

namespace vidlark::cmio {

// An in-process host for tests: clients connect, start and stop streams by hand, every sample sent is recorded,
// and the host clock, the wall clock and the timers move only when the test advances the manual clock.
class TestHost final : public ExtensionHost {
 public:
  struct RecordedFrame {
    // Held like a client holds a frame in flight; released (empty) once more than the held limit are newer.
    std::optional<SampleBuffer> sample;
    MediaTime presentationTimeStamp;
    std::uint64_t hostTimeInNanoseconds;
  };

  // The wall clock reads this many seconds since 1970 while the manual clock is at its start.
  static constexpr double kWallClockStart = 1.8e9;

  TestHost();

  Context& context() { return context_; }
  dispatch::ManualClock& clock() { return clock_; }
  log::CapturingSink& log() const { return *sink_; }
  std::shared_ptr<log::CapturingSink> logSink() const { return sink_; }
  double wallClockSeconds() const { return context_.wallClockSeconds(); }

  Client connectClient(std::optional<std::string> signingID);
  void disconnectClient(const Client& client);
  std::optional<Error> startStream(const Client& client);
  std::optional<Error> stopStream();
  // Runs the call on the provider's client queue and waits for it.
  void onClientQueue(const std::function<void()>& call);

  // The newest samples keep their pixel buffers out of the pool until cleared; by default the newest two, as a
  // client with one frame on screen and one arriving. No limit holds every sample.
  void setHeldSampleLimit(std::optional<std::size_t> limit);
  std::vector<RecordedFrame> frames() const;
  std::size_t frameCount() const;
  void clearFrames();

  void streamSent(ExtensionStream& stream, const SampleBuffer& sample, StreamDiscontinuity discontinuity,
                  std::uint64_t hostTimeInNanoseconds) override;

 private:
  void releaseBeyondLimit();  // with framesMutex_ held

  dispatch::ManualClock clock_{std::chrono::seconds(1000)};
  std::shared_ptr<log::CapturingSink> sink_ = std::make_shared<log::CapturingSink>();
  Context context_;
  std::uint64_t nextClientID_ = 1;

  mutable std::mutex framesMutex_;
  std::vector<RecordedFrame> frames_;
  std::optional<std::size_t> heldLimit_ = 2;
};

}  // namespace vidlark::cmio
