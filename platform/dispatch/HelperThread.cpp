#include "platform/dispatch/HelperThread.h"

#include "platform/dispatch/AwaitBriefly.h"

namespace vidlark::dispatch {

HelperThread::HelperThread() : thread_([this] { loop(); }) {}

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
    job_ = &onHelper;
    failure_ = nullptr;
    finished_.store(false, std::memory_order_relaxed);
    posted_.store(true, std::memory_order_release);
  }
  wake_.notify_one();
  std::exception_ptr own;
  try {
    onCaller();
  } catch (...) {
    own = std::current_exception();
  }
  // The helper's part reads what the caller handed it: wait for it whatever happened here.
  awaitBriefly([this] { return finished_.load(std::memory_order_acquire); });
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return job_ == nullptr; });
  if (own)
    std::rethrow_exception(own);
  if (failure_)
    std::rethrow_exception(failure_);
}

void HelperThread::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (job_ == nullptr && !stopping_) {
      lock.unlock();
      awaitBriefly([this] { return posted_.load(std::memory_order_acquire); });
      lock.lock();
    }
    wake_.wait(lock, [this] { return job_ != nullptr || stopping_; });
    if (job_ == nullptr)
      return;  // stopping, nothing left to do
    const Part* job = job_;
    posted_.store(false, std::memory_order_relaxed);
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*job)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    job_ = nullptr;
    finished_.store(true, std::memory_order_release);
    done_.notify_one();
  }
}

}  // namespace vidlark::dispatch
