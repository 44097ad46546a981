/*
 * Runs bar-text jobs on one worker thread with a single-slot mailbox. post puts a job in the slot,
 * dropping any earlier one not yet started, and wakes the worker. run takes the job under the
 * mutex, marks it running, runs it unlocked and then signals idle.
 */
#include "bar/LowerThirdBarTextThread.h"

#include <pthread.h>

#include <memory>

namespace vidlark {

LowerThirdBarTextThread::LowerThirdBarTextThread() {
  thread_ = std::thread([this] { run(); });
}

LowerThirdBarTextThread::~LowerThirdBarTextThread() {
  std::function<void()> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped = std::move(waiting_);  // released outside the lock
    waiting_ = nullptr;
  }
  wake_.notify_all();
  // Callers of waitUntilIdle return as well, since their wait accepts stopping_.
  idle_.notify_all();
  thread_.join();
}

void LowerThirdBarTextThread::post(std::function<void()> job) {
  std::function<void()> replaced;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    // The job it replaces is destroyed at the end of the function, after the lock is released.
    replaced = std::move(waiting_);
    waiting_ = std::move(job);
  }
  wake_.notify_one();
}

void LowerThirdBarTextThread::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stopping_ || (!waiting_ && !running_); });
}

LowerThirdBar::TextMaker LowerThirdBarTextThread::maker() {
  auto thread = std::make_shared<LowerThirdBarTextThread>();
  // Each copy of the maker holds the thread; when the last copy goes, the destructor joins it.
  return [thread](std::function<void()> job) { thread->post(std::move(job)); };
}

void LowerThirdBarTextThread::run() {
  ::pthread_setname_np(::pthread_self(), "vidlark.barText");
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_ != nullptr; });
      // The loop ends only between jobs, so a running job always finishes first.
      if (stopping_) {
        return;
      }
      job = std::move(waiting_);
      waiting_ = nullptr;
      running_ = true;
    }
    job();
    // The job is released before running_ is cleared, so its captures are gone by the time
    // waitUntilIdle returns.
    job = nullptr;
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    idle_.notify_all();
  }
}

}  // namespace vidlark
