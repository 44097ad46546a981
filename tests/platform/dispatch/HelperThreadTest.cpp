#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/dispatch/HelperThread.h"

namespace vidlark::dispatch {
namespace {

TEST(HelperThreadTest, RunsOnePartOnItsThreadAndTheOtherOnTheCallersJobAfterJob) {
  HelperThread helper;
  std::thread::id helperThread;
  for (int job = 0; job < 50; ++job) {
    std::thread::id onHelper, onCaller;
    int helperResult = 0, callerResult = 0;
    helper.run(
        [&] {
          onHelper = std::this_thread::get_id();
          helperResult = job * 2;
        },
        [&] {
          onCaller = std::this_thread::get_id();
          callerResult = job * 3;
        });
    // Both parts are done, and their results visible, when run() returns.
    ASSERT_EQ(helperResult, job * 2);
    ASSERT_EQ(callerResult, job * 3);
    EXPECT_EQ(onCaller, std::this_thread::get_id());
    EXPECT_NE(onHelper, std::this_thread::get_id());
    if (job == 0)
      helperThread = onHelper;
    EXPECT_EQ(onHelper, helperThread) << "always the same helper thread";
  }
}

TEST(HelperThreadTest, AFailureInEitherPartReachesTheCallerOnceBothHaveEnded) {
  HelperThread helper;
  EXPECT_THROW(helper.run([] { throw std::runtime_error("helper"); }, [] {}), std::runtime_error);

  // The caller's part fails while the helper's still runs (it waits for the caller to let it finish): run() does
  // not return before the helper's part has ended, as that part may use what the caller handed it.
  std::atomic<bool> released{false};
  bool helperFinished = false;
  try {
    helper.run(
        [&] {
          while (!released.load())
            std::this_thread::yield();
          helperFinished = true;
        },
        [&] {
          released = true;
          throw std::logic_error("caller");
        });
    ADD_FAILURE() << "the caller's failure was lost";
  } catch (const std::logic_error&) {
    EXPECT_TRUE(helperFinished);
  }

  // Still of use afterwards.
  int onHelper = 0, onCaller = 0;
  helper.run([&] { ++onHelper; }, [&] { ++onCaller; });
  EXPECT_EQ(onHelper + onCaller, 2);
}

TEST(HelperThreadTest, CallersThatComeAtOnceTakeTurns) {
  // Each caller's part for the helper has run, once, by the time its run() returns, however the two interleave.
  HelperThread helper;
  std::vector<int> counts(2, 0);
  std::atomic<int> late{0};
  auto caller = [&](std::size_t index) {
    for (int job = 0; job < 300; ++job) {
      helper.run([&] { ++counts[index]; }, [] {});
      if (counts[index] != job + 1)
        ++late;
    }
  };
  std::thread first(caller, 0), second(caller, 1);
  first.join();
  second.join();
  EXPECT_EQ(late.load(), 0);
  EXPECT_EQ(counts, (std::vector<int>{300, 300}));
}

}  // namespace
}  // namespace vidlark::dispatch
