/*
 * Tests PerformanceMonitor with a fake ProcessUsage whose processor seconds and resident bytes are
 * set by hand and a manual clock starting at 100 s. Each sample() turns the frames and processor
 * time since the previous sample into fps and processor percent, dividing by the clock interval
 * that actually passed, and reads memory in MiB. The last test reads a statm-style file through
 * SelfProcessUsage and checks the real process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <unistd.h>

#include <fstream>

#include "camera/PerformanceMonitor.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

using namespace std::chrono_literals;

class FakeUsage final : public ProcessUsage {
 public:
  double cpuTimeSeconds() const override { return cpu; }
  std::optional<std::uint64_t> residentBytes() const override { return resident; }

  double cpu = 0;
  // Left empty, it reads as memory that could not be read.
  std::optional<std::uint64_t> resident;
};

class PerformanceMonitorTest : public ::testing::Test {
 protected:
  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>(100s);
  std::shared_ptr<FakeUsage> usage = std::make_shared<FakeUsage>();
  PerformanceMonitor monitor{clock, usage};
};

TEST_F(PerformanceMonitorTest, DividesByTheRealIntervalAndCountsFramesFromBeforeTheStart) {
  monitor.recordFrame();  // before the start: falls into the first interval
  // Set before start(), because start() takes the processor baseline: 2.6 − 2.0 = 0.6 s over 1.5 s
  // gives 40 %.
  usage->cpu = 2.0;
  monitor.start();
  EXPECT_TRUE(monitor.isSampling());
  for (int i = 0; i < 44; ++i) {
    monitor.recordFrame();
  }
  usage->cpu = 2.6;
  usage->resident = 150 * 1024 * 1024 + 512 * 1024;
  clock->advance(1500ms);  // a late tick
  monitor.sample();
  // 1 frame before the start plus 44 after is 45 frames over 1.5 s, which is 30 fps; the memory is
  // 150 MiB + 0.5 MiB = 150.5.
  EXPECT_DOUBLE_EQ(monitor.fps(), 30.0);
  EXPECT_NEAR(monitor.cpuPercent(), 40.0, 1e-9);
  EXPECT_DOUBLE_EQ(monitor.memoryMB(), 150.5);

  // A quiet second: no frames, the processor figure still moves, several cores count above 100 %.
  usage->cpu = 4.1;
  clock->advance(1s);
  monitor.sample();
  EXPECT_DOUBLE_EQ(monitor.fps(), 0.0);
  // 4.1 − 2.6 = 1.5 processor seconds in 1 s gives 150 %.
  EXPECT_NEAR(monitor.cpuPercent(), 150.0, 1e-9);
}

TEST_F(PerformanceMonitorTest, AnIntervalOfZeroOrLessChangesNothingAndKeepsTheBaselines) {
  monitor.start();
  for (int i = 0; i < 30; ++i) {
    monitor.recordFrame();
  }
  usage->cpu = 0.5;
  usage->resident = 1024 * 1024;
  QSignalSpy fpsSpy(&monitor, &PerformanceMonitor::fpsChanged);
  monitor.sample();  // no time has passed
  // A sample with no elapsed time emits nothing and leaves every value at zero.
  EXPECT_EQ(fpsSpy.count(), 0);
  EXPECT_EQ(monitor.fps(), 0.0);
  EXPECT_EQ(monitor.cpuPercent(), 0.0);
  EXPECT_EQ(monitor.memoryMB(), 0.0);

  clock->advance(1s);
  monitor.sample();  // the frames and processor time of the refused sample are still counted
  // 30 frames and 0.5 processor seconds over the 1 s gives 30 fps and 50 %.
  EXPECT_DOUBLE_EQ(monitor.fps(), 30.0);
  EXPECT_NEAR(monitor.cpuPercent(), 50.0, 1e-9);
  EXPECT_DOUBLE_EQ(monitor.memoryMB(), 1.0);
}

TEST_F(PerformanceMonitorTest, UnreadableMemoryReadsAsZeroAndValuesChangeInOrder) {
  monitor.start();
  usage->resident = std::nullopt;
  std::vector<std::string> order;
  QObject::connect(&monitor, &PerformanceMonitor::cpuPercentChanged, [&] { order.push_back("cpu"); });
  QObject::connect(&monitor, &PerformanceMonitor::memoryMBChanged, [&] { order.push_back("memory"); });
  QObject::connect(&monitor, &PerformanceMonitor::fpsChanged, [&] { order.push_back("fps"); });
  clock->advance(1s);
  monitor.sample();
  EXPECT_EQ(monitor.memoryMB(), 0.0);
  EXPECT_THAT(order, ::testing::ElementsAre("cpu", "memory", "fps"));
}

TEST(SelfProcessUsageTest, ReadsResidentPagesAndRejectsGarbage) {
  test::TempDir dir;
  std::ofstream(dir / "statm") << "1000 250 30 4 0 100 0\n";
  std::ofstream(dir / "garbage") << "not numbers\n";
  EXPECT_EQ(SelfProcessUsage(dir / "statm").residentBytes(),
            250u * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(SelfProcessUsage(dir / "garbage").residentBytes(), std::nullopt);
  EXPECT_EQ(SelfProcessUsage(dir / "missing").residentBytes(), std::nullopt);

  // The real process: some memory, and processor time that never goes back.
  SelfProcessUsage self;
  EXPECT_GT(self.residentBytes().value_or(0), 0u);
  const double before = self.cpuTimeSeconds();
  // Volatile keeps the loop from being optimised away, so processor time can accrue; the check
  // only needs it not to decrease.
  volatile double sink = 0;
  for (int i = 0; i < 2'000'000; ++i) {
    sink = sink + i * 0.5;
  }
  EXPECT_GT(before, 0.0);
  EXPECT_GE(self.cpuTimeSeconds(), before);
}

}  // namespace
}  // namespace vidlark
