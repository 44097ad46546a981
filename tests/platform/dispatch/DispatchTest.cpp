/*
 * Tests SerialQueue and StrictTimer. SerialQueue runs tasks one at a time, in submission order, on
 * its own thread; it can be waited on with sync even from inside itself, and it can drop tasks
 * that have not started. StrictTimer posts its handler to a queue, ticking at once on start and
 * then at start plus each multiple of its interval. A ManualClock drives it step by step; without
 * one it runs on the real clock. Most checks call sync with an empty task to wait until everything
 * queued before it has run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/dispatch/StrictTimer.h"

namespace vidlark::dispatch {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueueTest, RunsTasksOneAtATimeInOrderOnItsOwnThread) {
  std::vector<int> order;
  std::atomic<int> concurrent{0};
  std::atomic<int> maxConcurrent{0};
  std::thread::id queueThread;
  {
    SerialQueue queue("test.serial");
    for (int i = 0; i < 200; ++i) {
      queue.async([&, i] {
        const int now = ++concurrent;
        // Records the highest number of tasks ever running together, which a serial queue keeps at
        // 1.
        maxConcurrent = std::max(maxConcurrent.load(), now);
        order.push_back(i);
        queueThread = std::this_thread::get_id();
        EXPECT_TRUE(queue.isCurrent());
        --concurrent;
      });
    }
  }  // destruction drains
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(order[i], i);
  }
  EXPECT_EQ(maxConcurrent.load(), 1);
  // Tasks run on the queue's thread, not on the thread that posted them.
  EXPECT_NE(queueThread, std::this_thread::get_id());
}

TEST(SerialQueueTest, SyncWaitsAndWorksFromInsideTheQueue) {
  SerialQueue queue("test.sync");
  int value = 0;
  queue.sync([&] { value = 1; });
  EXPECT_EQ(value, 1);
  // The inner sync is called on the queue's own thread; it must run at once rather than wait
  // behind the outer task, or this call would never return.
  queue.sync([&] { queue.sync([&] { value = 2; }); });
  EXPECT_EQ(value, 2);
}

TEST(SerialQueueTest, CancelPendingDropsTasksThatHaveNotStarted) {
  std::atomic<int> ran{0};
  std::mutex gate;
  // The test holds the gate, so the first task, if it has started, blocks until after
  // cancelPending.
  std::unique_lock hold(gate);
  SerialQueue queue("test.cancel");
  queue.async([&] {
    std::lock_guard wait(gate);
    ++ran;
  });
  for (int i = 0; i < 5; ++i) {
    queue.async([&] { ++ran; });
  }
  // The first task may or may not have started; everything behind it is dropped.
  const std::size_t dropped = queue.cancelPending();
  // At least the five tasks behind the first are dropped, or six if the first had not started yet.
  EXPECT_GE(dropped, 5u);
  hold.unlock();
  queue.sync([] {});
  // Every task either ran or was dropped, exactly once, for six in all.
  EXPECT_EQ(ran.load() + static_cast<int>(dropped), 6);
}

TEST(StrictTimerManualClockTest, FirstTickAtOnceThenOnePerDeadlineWithoutDrift) {
  ManualClock clock(1000ms);
  SerialQueue queue("test.timer");
  std::vector<std::chrono::nanoseconds> tickTimes;
  StrictTimer timer(
      queue, 33'333'333ns, [&] { tickTimes.push_back(clock.now()); }, clock);

  timer.start();
  queue.sync([] {});
  EXPECT_EQ(tickTimes.size(), 1u);

  // Uneven steps: ticks follow the deadlines start + k * interval, not the step sizes.
  for (auto step : {10ms, 10ms, 20ms, 100ms, 1ms, 859ms}) {
    // The uneven steps add up to 1000 ms.
    clock.advance(step);
  }
  queue.sync([] {});
  // 1000 ms elapsed: deadlines at 0, 33.3, ..., 999.99 ms -> 31 ticks (k = 0..30).
  EXPECT_EQ(tickTimes.size(), 31u);
  EXPECT_EQ(timer.ticksDelivered(), 31u);

  timer.stop();
  // A whole second after stop adds no ticks.
  clock.advance(1s);
  queue.sync([] {});
  EXPECT_EQ(tickTimes.size(), 31u);
}

TEST(StrictTimerManualClockTest, StopFromInsideTheHandlerEndsTicks) {
  ManualClock clock;
  SerialQueue queue("test.stop");
  int ticks = 0;
  std::unique_ptr<StrictTimer> timer;
  timer = std::make_unique<StrictTimer>(
      queue, 10ms,
      [&] {
        if (++ticks == 3) {
          // Called from within the handler, on the queue's thread.
          timer->stop();
        }
      },
      clock);
  timer->start();
  for (int i = 0; i < 10; ++i) {
    // Ten 10 ms steps would give 11 ticks, counting the one at start; stopping at the third leaves
    // 3.
    clock.advance(10ms);
  }
  queue.sync([] {});
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer->isRunning());
}

TEST(StrictTimerTimerFdTest, TicksAtOnceAndKeepsCadence) {
  SerialQueue queue("test.timerfd");
  std::atomic<int> ticks{0};
  StrictTimer timer(queue, 5ms, [&] { ++ticks; });
  const auto begin = std::chrono::steady_clock::now();
  timer.start();
  // The first tick must come straight after start, not an interval later.
  while (ticks.load() < 1 && std::chrono::steady_clock::now() - begin < 2s) {
    std::this_thread::yield();
  }
  EXPECT_GE(ticks.load(), 1);
  while (ticks.load() < 20 && std::chrono::steady_clock::now() - begin < 10s) {
    std::this_thread::sleep_for(1ms);
  }
  timer.stop();
  const int atStop = ticks.load();
  EXPECT_GE(atStop, 20);
  queue.sync([] {});
  // Twenty milliseconds is four intervals, and the syncs on either side let any tick still queued
  // run before counting.
  std::this_thread::sleep_for(20ms);
  queue.sync([] {});
  EXPECT_EQ(ticks.load(), atStop) << "no tick after stop() returned";
}

TEST(StrictTimerTimerFdTest, SlowHandlerNeverBuildsABacklog) {
  SerialQueue queue("test.backlog");
  std::atomic<int> ticks{0};
  // The handler takes ten times the interval.
  StrictTimer timer(queue, 1ms, [&] {
    ++ticks;
    std::this_thread::sleep_for(10ms);
  });
  timer.start();
  std::this_thread::sleep_for(100ms);
  timer.stop();
  queue.sync([] {});
  // At most about ten handler runs fit in 100 ms; without merging ~100 ticks would be queued and run. A loaded
  // machine may run fewer, never more.
  EXPECT_LE(ticks.load(), 15);
  // At least one tick ran despite the slow handler.
  EXPECT_GE(ticks.load(), 1);
}

}  // namespace
}  // namespace vidlark::dispatch
