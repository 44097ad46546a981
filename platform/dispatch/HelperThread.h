#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

namespace vidlark::dispatch {

// A second thread for work that splits in two: run() hands one part to the helper, does the other on the caller's
// thread and returns once both are done. Callers that come at once take turns. Between jobs the thread watches for
// the next one for a moment, then sleeps; it is joined when the helper goes. The constructor throws
// std::system_error when no thread can be made.
//
// One helper shared by consecutive steps over the same rows (a copy, then a conversion of what was copied) keeps
// each half of the rows on one thread, in that thread's cache.
class HelperThread {
 public:
  HelperThread();
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // An exception from either part reaches the caller once both have ended (the caller's own first). Neither part
  // may call run() on this helper. The parts are called where they are, never copied (a frame's parts are lambdas
  // over its locals, and run() comes twice a frame).
  template <class OnHelper, class OnCaller>
  void run(const OnHelper& onHelper, const OnCaller& onCaller) {
    runParts(Part{&onHelper, &call<OnHelper>}, Part{&onCaller, &call<OnCaller>});
  }

 private:
  struct Part {
    const void* callable;
    void (*invoke)(const void*);
    void operator()() const { invoke(callable); }
  };
  template <class F>
  static void call(const void* callable) {
    (*static_cast<const F*>(callable))();
  }
  void runParts(Part onHelper, Part onCaller);
  void loop();

  std::mutex turn_;  // one run() at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // The helper's part while it waits or runs, null once it is done: written under mutex_, and atomic so that either
  // side can watch it for a moment before it sleeps (the parts of a frame take a fraction of a millisecond, less than
  // waking a sleeping thread may take).
  std::atomic<const Part*> job_{nullptr};
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the state it reads is set up
};

// part(first, count) over the rows [0, rows) in two halves, the lower on the helper's thread and the upper on the
// caller's; all of them on the caller's without a helper or with fewer than two rows.
template <class Part>
void inHalves(HelperThread* helper, std::size_t rows, const Part& part) {
  const std::size_t upper = rows / 2;
  if (helper == nullptr || upper == 0) {
    part(std::size_t{0}, rows);
    return;
  }
  helper->run([&] { part(upper, rows - upper); }, [&] { part(std::size_t{0}, upper); });
}

}  // namespace vidlark::dispatch
