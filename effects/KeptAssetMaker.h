#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace vidlark::effects {

// Where the pieces that effects keep for many frames are made (the falling snow and rising ember patterns, the
// grain, the drawn readouts): a piece's first make takes tenths of a second, far more than a frame has.
//
// Without an executor a piece is made on the asking thread when first asked for, so every frame is whole (tools,
// tests, benchmarks). With one, the first ask hands the make to the executor and marks the frame as waiting; the
// effect pipeline then gives the picture without the effect, until the piece is there. A piece that replaces an
// older one of the same kind (a readout whose clock ticked) shows the older one meanwhile.
class KeptAssetMaker {
 public:
  using Job = std::function<void()>;
  // Runs a job later, on a thread other than the asking one.
  using Executor = std::function<void(Job)>;

  KeptAssetMaker() = default;
  explicit KeptAssetMaker(Executor executor) : executor_(std::move(executor)) {}

  bool makesAtOnce() const { return !executor_; }

  // Hands `make` to the executor (without one, runs it at once), unless a make under `key` was handed over and has not
  // finished. `make` runs on the executor's thread while frames go on: it must own everything it reads, and store what
  // it made itself.
  void makeLater(const std::string& key, Job make);

  // Whether a piece the frame asked for was not ready (asking thread only).
  void beginFrame() { waiting_ = false; }
  void markWaiting() { waiting_ = true; }
  bool waiting() const { return waiting_; }

 private:
  struct Pending {
    std::mutex mutex;
    std::set<std::string> keys;
  };
  Executor executor_;
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
  bool waiting_ = false;
};

}  // namespace vidlark::effects
