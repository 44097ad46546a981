#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gfx/WorkerPool.h"

namespace vidlark::gfx {
namespace {

TEST(WorkerPoolTest, JobAfterJobEveryItemRunsOnceInBandsOfAtLeastTheMinimum) {
  WorkerPool pool(3);
  // Jobs back to back (the helpers are still watching for the next one) of sizes around the band limits.
  const std::vector<std::pair<int, int>> jobs = {{1, 8},   {7, 8},   {8, 8},  {9, 8}, {100, 8},
                                                 {720, 8}, {720, 1}, {33, 4}, {2, 1}, {1000, 200}};
  for (int round = 0; round < 30; ++round) {
    for (const auto& [count, minBand] : jobs) {
      std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
      std::mutex mutex;
      std::vector<std::pair<int, int>> bands;
      pool.parallelFor(
          count,
          [&](int begin, int end) {
            for (int i = begin; i < end; ++i)
              hits[static_cast<std::size_t>(i)].fetch_add(1, std::memory_order_relaxed);
            std::lock_guard lock(mutex);
            bands.emplace_back(begin, end);
          },
          minBand);
      // Everything is done, and visible, when parallelFor returns.
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << "item " << i << " of " << count;
      std::sort(bands.begin(), bands.end());
      for (std::size_t b = 0; b < bands.size(); ++b) {
        ASSERT_LT(bands[b].first, bands[b].second);
        if (bands[b].second != count) {
          ASSERT_GE(bands[b].second - bands[b].first, minBand) << "band " << b << " of a job of " << count;
        }
      }
    }
  }
}

// Whether, in one job, a band ran on another thread than the first band's while that band still ran: the first band
// waits for that (up to a generous limit, so that a helper that never comes fails the test instead of hanging it).
bool helperJoins(WorkerPool& pool) {
  std::atomic<bool> joined{false};
  std::thread::id first;
  std::atomic<bool> firstSet{false};
  pool.parallelFor(
      64,
      [&](int begin, int) {
        if (begin == 0) {
          first = std::this_thread::get_id();
          firstSet.store(true);
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!joined.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
          return;
        }
        while (!firstSet.load())
          std::this_thread::yield();
        if (std::this_thread::get_id() != first)
          joined.store(true);
      },
      8);
  return joined.load();
}

TEST(WorkerPoolTest, TheHelperTakesBandsWhetherItWasWatchingOrAsleep) {
  WorkerPool pool(2);
  for (int job = 0; job < 20; ++job) {
    // Every other job comes after the helper has given up watching and gone to sleep: it must be woken.
    if (job % 2 == 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(helperJoins(pool)) << "job " << job;
  }
}

TEST(WorkerPoolTest, ACallFromInsideABandRunsInlineOnThatThread) {
  WorkerPool pool(2);
  std::atomic<int> inner{0};
  std::atomic<int> elsewhere{0};
  pool.parallelFor(
      32,
      [&](int, int) {
        const auto outer = std::this_thread::get_id();
        pool.parallelFor(
            10,
            [&](int begin, int end) {
              inner += end - begin;
              if (std::this_thread::get_id() != outer)
                ++elsewhere;
            },
            1);
      },
      8);
  EXPECT_EQ(inner.load(), 4 * 10);
  EXPECT_EQ(elsewhere.load(), 0);
}

}  // namespace
}  // namespace vidlark::gfx
