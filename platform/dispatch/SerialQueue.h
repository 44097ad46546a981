#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vidlark::dispatch {

// A serial queue: one named thread that runs the queued tasks one after another, in the order they came.
// Destruction runs what is still queued (unless cancelPending() dropped it) and joins the thread.
class SerialQueue {
 public:
  using Task = std::function<void()>;

  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(Task task);
  // Runs the task on the queue and waits for it. Called from the queue itself, it runs the task at once.
  void sync(const Task& task);
  // Drops tasks that have not started yet; returns how many.
  std::size_t cancelPending();

  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
  const std::string& label() const { return label_; }

 private:
  void run();

  std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vidlark::dispatch
