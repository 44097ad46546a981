/*
 * Runs queued tasks one at a time on a single named thread. async() appends under the mutex and
 * wakes the thread; run() takes tasks from the front and calls them outside the lock, so a task
 * may queue more. The destructor sets stopping_ but the thread only exits once the queue is empty.
 */
#include "platform/dispatch/SerialQueue.h"

#include <pthread.h>

#include <future>

namespace vidlark::dispatch {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void SerialQueue::async(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

// From the queue's own thread the task runs inline, since queuing it and waiting would never
// finish.
void SerialQueue::sync(const Task& task) {
  if (isCurrent()) {
    task();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  // Capturing locals by reference is fine because this call blocks until the task has run.
  async([&] {
    task();
    done.set_value();
  });
  finished.wait();
}

// A task already taken by run() is not counted or stopped.
std::size_t SerialQueue::cancelPending() {
  std::lock_guard lock(mutex_);
  const std::size_t dropped = tasks_.size();
  tasks_.clear();
  return dropped;
}

void SerialQueue::run() {
  // Thread names are limited to 15 characters.
  ::pthread_setname_np(::pthread_self(), label_.substr(0, 15).c_str());
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      // Stopping with tasks still queued keeps the loop running until they are all done.
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) {
        return;  // stopping and drained
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace vidlark::dispatch
