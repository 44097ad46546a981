/*
 * Checks that a Logger hands every record to the sink it was built with, stamped with its
 * subsystem, category and level; that one CapturingSink shared by several threads keeps every
 * record; and that the default sink is a single shared object a Logger can write to with no setup.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/log/Logger.h"
#include "testing/log/CapturingSink.h"

namespace vidlark::log {
namespace {

TEST(LoggerTest, RecordsCarrySubsystemCategoryLevelAndText) {
  auto sink = std::make_shared<CapturingSink>();
  Logger logger("com.wexton.Vidlark.CameraExtension", "provider", sink);
  logger.info("client connected");
  logger.error("bad thing");
  const auto records = sink->records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].subsystem, "com.wexton.Vidlark.CameraExtension");
  EXPECT_EQ(records[0].category, "provider");
  EXPECT_EQ(records[0].level, Level::info);
  EXPECT_EQ(records[1].level, Level::error);
  EXPECT_TRUE(sink->contains("bad"));
  EXPECT_FALSE(sink->contains("good"));
  sink->clear();
  EXPECT_TRUE(sink->records().empty());
}

// Four threads, each with its own Logger over the same sink, write 500 records apiece; exactly 4 ×
// 500 = 2000 must arrive.
TEST(LoggerTest, ConcurrentWritersLoseNothing) {
  auto sink = std::make_shared<CapturingSink>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([sink, t] {
      Logger logger("s", "c" + std::to_string(t), sink);
      for (int i = 0; i < 500; ++i) {
        logger.debug("m");
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(sink->records().size(), 2000u);
}

TEST(LoggerTest, DefaultSinkIsSharedAndUsable) {
  // Both calls must hand back the very same sink object.
  EXPECT_EQ(defaultSink().get(), defaultSink().get());
  Logger logger("com.wexton.Vidlark", "test");  // must not throw, whatever the backend
  logger.notice("default sink smoke message");
}

}  // namespace
}  // namespace vidlark::log
