#include "platform/dispatch/HelperThread.h"

#include <chrono>

namespace vidlark::dispatch {

namespace {

// Watches `flag` for up to about 50 microseconds; true when it became set.
bool awaitBriefly(const std::atomic<bool>& flag) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (flag.load(std::memory_order_acquire))
        return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until)
      return flag.load(std::memory_order_acquire);
  }
}

}  // namespace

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
  awaitBriefly(finished_);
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
      awaitBriefly(posted_);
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
