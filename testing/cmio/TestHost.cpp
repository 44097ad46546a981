/*
 * Drives an ExtensionHost by hand in tests. Clients get rising ids, and start and stop act on the
 * provider's first stream. Each sample the host is told was sent is recorded under framesMutex_.
 * The wall clock is derived from the manual clock, so it moves only when the test advances that
 * clock. Samples older than the held limit are emptied, but their entries remain.
 */
#include "testing/cmio/TestHost.h"

#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/Status.h"

namespace vidlark::cmio {

TestHost::TestHost()
    : context_(
          clock_,
          [this] {
            // The manual clock starts at 1000 s, so this is the time since start. After 2.5 s, the
            // wall clock reads kWallClockStart + 2.5.
            const auto sinceStart = clock_.now() - std::chrono::seconds(1000);
            return kWallClockStart + std::chrono::duration<double>(sinceStart).count();
          },
          sink_) {}

Client TestHost::connectClient(std::optional<std::string> signingID) {
  // Ids start at 1 and are not reused within one host.
  Client client{nextClientID_++, std::move(signingID)};
  connect(client);
  return client;
}

void TestHost::disconnectClient(const Client& client) {
  disconnect(client);
}

std::optional<Error> TestHost::startStream(const Client& client) {
  ExtensionStream* stream = firstStream();
  if (stream == nullptr) {
    // With no stream published there is nothing to start, so an invalid-argument error is returned
    // instead.
    return Error{statusCode(Status::invalidArgument), "the provider publishes no stream"};
  }
  return ExtensionHost::startStream(*stream, client);
}

std::optional<Error> TestHost::stopStream() {
  ExtensionStream* stream = firstStream();
  if (stream == nullptr) {
    return Error{statusCode(Status::invalidArgument), "the provider publishes no stream"};
  }
  return ExtensionHost::stopStream(*stream);
}

void TestHost::onClientQueue(const std::function<void()>& call) {
  if (provider() != nullptr) {
    provider()->clientQueue().sync(call);
  }
}

std::vector<TestHost::RecordedFrame> TestHost::frames() const {
  std::lock_guard lock(framesMutex_);
  return frames_;
}

std::size_t TestHost::frameCount() const {
  std::lock_guard lock(framesMutex_);
  return frames_.size();
}

void TestHost::clearFrames() {
  std::lock_guard lock(framesMutex_);
  frames_.clear();
}

void TestHost::streamSent(ExtensionStream& /*stream*/, const SampleBuffer& sample,
                          StreamDiscontinuity /*discontinuity*/, std::uint64_t hostTimeInNanoseconds) {
  std::lock_guard lock(framesMutex_);
  // The presentation time is copied apart from the sample, so it stays readable after
  // releaseBeyondLimit empties the sample.
  frames_.push_back(RecordedFrame{sample, sample.presentationTimeStamp(), hostTimeInNanoseconds});
  releaseBeyondLimit();
}

void TestHost::setHeldSampleLimit(std::optional<std::size_t> limit) {
  std::lock_guard lock(framesMutex_);
  heldLimit_ = limit;
  releaseBeyondLimit();
}

void TestHost::releaseBeyondLimit() {
  if (!heldLimit_ || frames_.size() <= *heldLimit_) {
    return;
  }
  // With limit 2 and 5 frames, i runs 0 to 2, emptying the three oldest samples; frameCount still
  // reports 5.
  for (std::size_t i = 0; i + *heldLimit_ < frames_.size(); ++i) {
    frames_[i].sample.reset();
  }
}

}  // namespace vidlark::cmio
