#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cmio/Client.h"
#include "platform/cmio/Context.h"
#include "platform/cmio/ExtensionHost.h"
#include "platform/cmio/LoopbackDeviceFinder.h"
#include "platform/cmio/LoopbackOutput.h"
#include "platform/cmio/VideoNodeCalls.h"
#include "platform/log/Logger.h"

namespace vidlark::cmio {

// Publishes the provider's first stream on the v4l2loopback node labelled "Vidlark", as the node's streaming
// writer. The driver does not report readers, so one client counts as streaming for as long as the node is open
// for output. Without a node (or with one that cannot be set up) the host says so once and looks again every few
// seconds; it never gives up.
class LoopbackHost final : public ExtensionHost {
 public:
  // The sentence for the user while the node takes no output, or nothing once that is over.
  using ProblemNote = std::function<void(const std::optional<std::string>& problem)>;

  struct Options {
    std::filesystem::path sysfsRoot = "/sys";
    std::filesystem::path deviceRoot = "/dev";
    std::string cardLabel = "Vidlark";
    LoopbackPixelFormat pixelFormat = LoopbackPixelFormat::yuyv;
    std::chrono::milliseconds retryInterval{3000};
    std::shared_ptr<VideoNodeCalls> nodeCalls = VideoNodeCalls::system();
    // Told the problem on every look that finds the node taking no output (so that a note that is no longer
    // renewed can be told from a live one), and nothing when the camera publishes or the host goes.
    ProblemNote problemNote;
  };

  // What the log and the application say while the node is there but takes no output: who may hold it and what
  // to do about it.
  static std::string takesNoOutputProblem(const std::filesystem::path& node, const std::string& cardLabel,
                                          std::chrono::milliseconds retryInterval);

  explicit LoopbackHost(Context& context);
  LoopbackHost(Context& context, Options options);
  ~LoopbackHost() override;

  // Looks for the node and runs until stop(); the executable's run loop.
  void run();
  void stop();

  // One look: opens and publishes the node when it is there, or lets go of one whose writes failed.
  void poll();
  bool isPublishing() const;

  void streamSent(ExtensionStream& stream, const SampleBuffer& sample, StreamDiscontinuity discontinuity,
                  std::uint64_t hostTimeInNanoseconds) override;

 private:
  void publish(const std::filesystem::path& node);
  void withdraw();
  // Logs a problem unless it is the one logged last.
  void report(const std::string& problem);
  void note(const std::optional<std::string>& problem);

  Options options_;
  LoopbackDeviceFinder finder_;
  log::Logger logger_;
  std::string lastProblem_;
  bool noted_ = false;
  // Shared with the stream's own copy of each frame: the lower half of the rows is converted where it was copied.
  std::shared_ptr<dispatch::HelperThread> frameHelper_;
  std::uint64_t nextClientID_ = 1;
  std::optional<Client> client_;
  ExtensionStream* stream_ = nullptr;

  mutable std::mutex outputMutex_;
  std::optional<LoopbackOutput> output_;
  std::atomic<bool> outputFailed_{false};
  // The words of the last lost write while no frame has reached the node since: a node that fails every write
  // after each reopening is logged once, not on every look.
  std::string lostWith_;

  std::mutex runMutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace vidlark::cmio
