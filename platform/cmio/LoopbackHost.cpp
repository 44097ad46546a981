/*
 * Repeatedly looks for the loopback node, opens a LoopbackOutput on it in the first stream's
 * active format, and starts that stream for one client, so frames reach the node through
 * streamSent. A failed write sets outputFailed_ and wakes the run loop. Its next poll then
 * withdraws the client and the output and searches again. outputMutex_ guards output_ between
 * frame callbacks and the polling thread; runMutex_ and wake_ let stop() and failed writes
 * interrupt run's waits. report logs each new problem once, and note passes the takes-no-output
 * sentence to the application's hook.
 */
#include "platform/cmio/LoopbackHost.h"

#include <cmath>

#include "platform/cmio/ExtensionProvider.h"

namespace vidlark::cmio {

LoopbackHost::LoopbackHost(Context& context) : LoopbackHost(context, Options{}) {}

LoopbackHost::LoopbackHost(Context& context, Options options)
    : options_(std::move(options)),
      finder_(options_.sysfsRoot, options_.deviceRoot, options_.cardLabel),
      logger_("com.wexton.Vidlark.CameraExtension", "LoopbackHost", context.logSink()),
      frameHelper_(context.frameHelper()) {}

LoopbackHost::~LoopbackHost() {
  // The client and node are let go first; the note is then cleared only if one was given.
  withdraw();
  note(std::nullopt);
}

std::string LoopbackHost::takesNoOutputProblem(const std::filesystem::path& node, const std::string& cardLabel,
                                               std::chrono::milliseconds retryInterval) {
  return "The camera device " + node.string() + " (\"" + cardLabel +
         "\") takes no video from Vidlark: another program is sending video to it, or the driver still counts an "
         "earlier program as its sender. Quit any other program that sends video to the " +
         cardLabel +
         " camera; if that is not it, close every program that uses the camera and reload the driver (sudo modprobe "
         "-r v4l2loopback, then Set Up Camera Device… in Settings → Advanced), or restart the computer. "
         "Looking again every " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(retryInterval).count()) + " s.";
}

void LoopbackHost::run() {
  std::unique_lock lock(runMutex_);
  // The lock is dropped around poll, so stop() and streamSent never wait for a whole look.
  while (!stopping_) {
    lock.unlock();
    poll();
    lock.lock();
    // While publishing, the loop waits with no timeout, until stop or a failed write. Otherwise it
    // looks again after retryInterval (3000 ms by default) unless stopped sooner.
    if (isPublishing()) {
      wake_.wait(lock, [this] { return stopping_ || outputFailed_.load(); });
    } else {
      wake_.wait_for(lock, options_.retryInterval, [this] { return stopping_; });
    }
  }
}

void LoopbackHost::stop() {
  {
    std::lock_guard lock(runMutex_);
    // stopping_ is set under runMutex_, so run cannot check the flag and then start waiting after
    // the notify.
    stopping_ = true;
  }
  wake_.notify_all();
}

bool LoopbackHost::isPublishing() const {
  std::lock_guard lock(outputMutex_);
  return output_.has_value() && !outputFailed_.load();
}

void LoopbackHost::poll() {
  {
    std::lock_guard lock(outputMutex_);
    // An output that is still healthy needs nothing.
    if (output_ && !outputFailed_.load()) {
      return;
    }
  }
  // Only a missing or failed output gets here. The old client and node are let go before any new
  // open.
  withdraw();
  if (provider() == nullptr) {
    return;
  }
  const auto node = finder_.find();
  if (!node) {
    // A missing node is a different problem, so any takes-no-output note is cleared.
    note(std::nullopt);
    report("No video device labelled \"" + options_.cardLabel +
           "\"; load v4l2loopback with card_label=" + options_.cardLabel + ". Looking again every " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(options_.retryInterval).count()) + " s.");
    return;
  }
  publish(*node);
}

void LoopbackHost::publish(const std::filesystem::path& node) {
  ExtensionStream* stream = firstStream();
  if (stream == nullptr) {
    report("The provider publishes no stream.");
    return;
  }
  LoopbackOutput::Format format;
  format.pixelFormat = options_.pixelFormat;
  {
    // The node takes the stream's active format.
    const auto formats = stream->source().formats();
    const int index = stream->source().activeFormatIndex();
    // An active index out of range falls back to the first format.
    const auto& chosen = formats.at(index >= 0 && static_cast<std::size_t>(index) < formats.size() ? index : 0);
    format.width = chosen.formatDescription.width();
    format.height = chosen.formatDescription.height();
    if (chosen.maxFrameDuration.isValid() && chosen.maxFrameDuration.value > 0) {
      // For a max frame duration of 1/30 s, 1.0 / 0.0333… rounds to 30. An invalid or zero
      // duration keeps Format's default of 30.
      format.framesPerSecond = static_cast<int>(std::lround(1.0 / chosen.maxFrameDuration.seconds()));
    }
  }
  auto opened = LoopbackOutput::open(node, format, frameHelper_, options_.nodeCalls);
  // Only this case goes to the application, renewed on every look. report still logs it just once.
  if (!opened && opened.error().code == LoopbackOutput::kTakesNoOutput) {
    const std::string problem = takesNoOutputProblem(node, options_.cardLabel, options_.retryInterval);
    report(problem);
    note(problem);
    return;
  }
  // Any other outcome, success or a different failure, clears the note.
  note(std::nullopt);
  if (!opened) {
    report(opened.error().localizedDescription + "; looking again later.");
    return;
  }
  {
    std::lock_guard lock(outputMutex_);
    // The output and the reset flag change together under the lock, so streamSent never sees a new
    // output with an old failure.
    output_.emplace(std::move(opened).value());
    outputFailed_ = false;
  }
  // This lets the same problem be logged again after a later loss.
  lastProblem_.clear();
  logger_.notice("Publishing the camera on " + node.string() + " (" + std::to_string(format.width) + " x " +
                 std::to_string(format.height) + ", " + std::to_string(format.framesPerSecond) + " fps, " +
                 (format.pixelFormat == LoopbackPixelFormat::yuyv ? "YUYV" : "BGRA") + ")");
  stream_ = stream;
  // Each publish connects a client with a new ID.
  client_ = Client{nextClientID_++, std::nullopt};
  connect(*client_);
  if (auto error = startStream(*stream, *client_)) {
    report("The stream did not start: " + error->localizedDescription);
    // The stream has not started, so the node is closed. isPublishing is then false and run waits
    // retryInterval before trying again.
    withdraw();
  }
}

void LoopbackHost::withdraw() {
  if (client_) {
    // stopStream needs a provider; disconnect runs in either case.
    if (stream_ != nullptr && provider() != nullptr) {
      stopStream(*stream_);
    }
    disconnect(*client_);
    client_.reset();
    stream_ = nullptr;
  }
  std::lock_guard lock(outputMutex_);
  // Resetting under the lock lets a write already in streamSent finish first. Destroying the
  // output stops streaming and closes the node.
  output_.reset();
  outputFailed_ = false;
}

void LoopbackHost::report(const std::string& problem) {
  if (problem != lastProblem_) {
    logger_.error(problem);
    lastProblem_ = problem;
  }
}

void LoopbackHost::note(const std::optional<std::string>& problem) {
  // Without a hook nothing is sent, and a clear is sent only after a problem was noted, so the
  // hook never gets a clear it did not need.
  if (!options_.problemNote || (!problem && !noted_)) {
    return;
  }
  options_.problemNote(problem);
  noted_ = problem.has_value();
}

void LoopbackHost::streamSent(ExtensionStream& /*stream*/, const SampleBuffer& sample,
                              StreamDiscontinuity /*discontinuity*/, std::uint64_t /*hostTimeInNanoseconds*/) {
  PixelBuffer& picture = *sample.imageBuffer();
  std::optional<Error> failure;
  bool repeated = false;
  {
    std::lock_guard lock(outputMutex_);
    // Frames arriving with no output, or after a failed write, are dropped.
    if (!output_ || outputFailed_.load()) {
      return;
    }
    // The read-only pixel lock lasts for the conversion and write.
    PixelBufferLock pixels(picture, PixelBuffer::LockFlags::readOnly);
    failure = output_->writeFrame(picture, pixels.baseAddress());
    if (!failure) {
      lostWith_.clear();
    } else {
      outputFailed_ = true;
      // The same failure as the last lost write counts as repeated and is not logged again.
      if (failure->localizedDescription == lostWith_) {
        repeated = true;
      }
      lostWith_ = failure->localizedDescription;
    }
  }
  if (failure) {
    if (!repeated) {
      logger_.error("Lost the camera device: " + failure->localizedDescription);
    }
    // Taking the run lock once orders the flag before the run loop's next look at it.
    { std::lock_guard lock(runMutex_); }
    // Wakes run's untimed wait, so its next poll withdraws the failed output.
    wake_.notify_all();
  }
}

}  // namespace vidlark::cmio
