/*
 * Runs a two-part job on a helper thread and the calling thread at once. runParts() publishes the
 * helper's part through job_, does its own part, then waits until loop() clears job_ again; both
 * sides first spin briefly on job_ before sleeping on a condition variable. mutex_ guards job_
 * changes, failure_ and stopping_.
 */
#include "platform/dispatch/HelperThread.h"

#include "platform/dispatch/AwaitBriefly.h"

namespace vidlark::dispatch {

HelperThread::HelperThread() : thread_([this] { loop(); }) {}

// The loop only returns once no job waits, so setting stopping_ under the lock and waking it is
// enough to end it before the join.
HelperThread::~HelperThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HelperThread::runParts(Part onHelper, Part onCaller) {
  std::lock_guard turn(turn_);
  {
    std::lock_guard lock(mutex_);
    failure_ = nullptr;
    // job_ points at this call's local Part, so it must stay valid until the helper has cleared
    // it.
    job_.store(&onHelper, std::memory_order_release);
  }
  wake_.notify_one();
  std::exception_ptr own;
  try {
    onCaller();
  } catch (...) {
    own = std::current_exception();
  }
  // The helper's part reads what the caller handed it: wait for it whatever happened here.
  awaitBriefly([this] { return job_.load(std::memory_order_acquire) == nullptr; });
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return job_.load(std::memory_order_relaxed) == nullptr; });
  // The caller's own exception wins; the helper's is rethrown only when the caller's part
  // succeeded.
  if (own)
    std::rethrow_exception(own);
  if (failure_)
    std::rethrow_exception(failure_);
}

void HelperThread::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Spins outside the lock for the next job before sleeping, unless one is already there or the
    // helper is stopping.
    if (job_.load(std::memory_order_relaxed) == nullptr && !stopping_) {
      lock.unlock();
      awaitBriefly([this] { return job_.load(std::memory_order_acquire) != nullptr; });
      lock.lock();
    }
    wake_.wait(lock, [this] { return job_.load(std::memory_order_relaxed) != nullptr || stopping_; });
    const Part* job = job_.load(std::memory_order_relaxed);
    if (job == nullptr)
      return;  // stopping, nothing left to do
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*job)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    // Storing the result and clearing job_ under the lock lets the done_ predicate see both
    // together.
    failure_ = failure;
    job_.store(nullptr, std::memory_order_release);
    done_.notify_one();
  }
}

}  // namespace vidlark::dispatch
