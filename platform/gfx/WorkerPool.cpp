/*
 * Splits an index range into bands that the calling thread and a fixed set of helper threads run
 * together. parallelFor publishes one job under mutex_ (body pointer, count, band size, next
 * index) and bumps generation_. Helpers watch generation_ briefly, then sleep on wake_ until it
 * changes, and take bands through runBands alongside the caller. The thread that finishes the last
 * band sets finished_ and signals done_, and the caller waits for that before clearing body_.
 * callMutex_ lets only one job use that shared state at a time.
 */
#include "platform/gfx/WorkerPool.h"

#include <algorithm>

#include "platform/dispatch/AwaitBriefly.h"

namespace vidlark::gfx {

namespace {
// Set while this thread runs a band, so that a parallelFor called from inside a band runs inline
// instead of starting a second job while the first one holds the pool.
thread_local bool insideBand = false;
}

WorkerPool::WorkerPool(int threads) {
  // The caller counts as one thread: 4 gives 3 helpers, and 1, 0 or a negative count gives none.
  const int helpers = std::clamp(threads, 1, 64) - 1;
  for (int i = 0; i < helpers; ++i)
    helpers_.emplace_back([this] { helperLoop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : helpers_)
    t.join();
}

bool WorkerPool::runBands() {
  // Takes bands until none is left; returns whether it did any.
  bool did = false;
  std::unique_lock lock(mutex_);
  // A helper that wakes after the job has ended finds body_ null or no index left, and takes
  // nothing; next_ is advanced under the lock, so each range goes to exactly one thread.
  while (body_ != nullptr && next_ < count_) {
    const int begin = next_;
    const int end = std::min(count_, begin + band_);
    next_ = end;
    // busy_ counts bands still running, so the job is not declared done while another thread is
    // inside its band.
    ++busy_;
    const auto* body = body_;
    lock.unlock();
    insideBand = true;
    (*body)(begin, end);
    insideBand = false;
    did = true;
    lock.lock();
    // Only the thread that finishes with nothing in flight and nothing left signals the end of the
    // job.
    if (--busy_ == 0 && next_ >= count_) {
      finished_.store(true, std::memory_order_release);
      done_.notify_all();
    }
  }
  return did;
}

void WorkerPool::helperLoop() {
  std::uint64_t seen = 0;
  for (;;) {
    // A short watch before locking lets back-to-back jobs start without a sleep and wake for each
    // helper.
    dispatch::awaitBriefly([&] { return generation_.load(std::memory_order_acquire) != seen; });
    {
      std::unique_lock lock(mutex_);
      // stopping_ is checked before a new generation, so shutdown wins over any pending job.
      wake_.wait(lock, [&] { return stopping_ || generation_.load(std::memory_order_relaxed) != seen; });
      if (stopping_)
        return;
      seen = generation_.load(std::memory_order_relaxed);
    }
    runBands();
  }
}

void WorkerPool::parallelFor(int count, const std::function<void(int, int)>& body, int minBand) {
  if (count <= 0)
    return;
  minBand = std::max(1, minBand);
  if (helpers_.empty() || insideBand || count <= minBand) {
    body(0, count);
    return;
  }
  // There is only one set of job fields, so concurrent callers take turns.
  std::lock_guard call(callMutex_);
  {
    std::lock_guard lock(mutex_);
    body_ = &body;
    count_ = count;
    // About four bands per thread, so that uneven bands even out.
    band_ = std::max(minBand, (count + threadCount() * 4 - 1) / (threadCount() * 4));
    next_ = 0;
    busy_ = 0;
    finished_.store(false, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  // The caller takes bands too instead of only waiting.
  runBands();
  dispatch::awaitBriefly([this] { return finished_.load(std::memory_order_acquire); });
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return finished_.load(std::memory_order_relaxed); });
  // body refers to the caller's function, which ends when this returns; clearing it keeps late
  // helpers from calling it.
  body_ = nullptr;
}

}  // namespace vidlark::gfx
