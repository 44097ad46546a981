#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vidlark::gfx {

// A small pool for splitting one pixel loop into row bands. `threads` counts the calling thread too: a pool of 1
// runs everything on the caller, a pool of 2 adds one helper thread. A call made from inside a band runs inline.
class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threadCount() const { return static_cast<int>(helpers_.size()) + 1; }

  // Calls body(begin, end) on consecutive bands that together cover [0, count), at least `minBand` items each
  // (except the last), spread over the threads; returns when every band is done.
  void parallelFor(int count, const std::function<void(int begin, int end)>& body, int minBand = 8);

 private:
  void helperLoop();
  bool runBands();

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool stopping_ = false;
  // The job's number and whether every band of it is done: written under mutex_, and atomic so that the helpers
  // and the caller can watch them for a moment before they sleep (a frame runs about ten jobs back to back, and
  // waking a sleeping thread for each would leave one thread working alone at the start and end of every job).
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> finished_{true};
  // The job in flight (guarded by mutex_ except for the counters, which are only touched under it as well).
  const std::function<void(int, int)>* body_ = nullptr;
  int count_ = 0;
  int band_ = 1;
  int next_ = 0;
  int busy_ = 0;
  std::mutex callMutex_;
};

}  // namespace vidlark::gfx
