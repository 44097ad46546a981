#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "bar/LowerThirdBar.h"

namespace vidlark {

// A thread of its own on which a bar's new texts are made, beside the frames: one job at a time, and a job that
// arrives while another waits replaces it, since only the newest text is wanted.
class LowerThirdBarTextThread {
 public:
  LowerThirdBarTextThread();
  // Drops a waiting job, lets the running one finish and joins the thread.
  ~LowerThirdBarTextThread();
  LowerThirdBarTextThread(const LowerThirdBarTextThread&) = delete;
  LowerThirdBarTextThread& operator=(const LowerThirdBarTextThread&) = delete;

  void post(std::function<void()> job);
  // Blocks until no job waits or runs.
  void waitUntilIdle();

  // A text maker on a new thread of this kind, which lives as long as the maker (and so as long as its bar).
  static LowerThirdBar::TextMaker maker();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::function<void()> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vidlark
