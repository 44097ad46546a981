#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "compositor/FrameCompositor.h"
#include "platform/gfx/Kernel.h"
#include "shared/FrameBridge.h"
#include "testing/media/BgraTestFrame.h"

namespace vidlark {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the reading process saw over its run, sent back through a pipe.
struct CadenceReport {
  int ticks = 0;
  int copied = 0;
  int busy = 0;
  int longestBusyRun = 0;
  bool opened = false;
};

// Both ends of the run are timing-critical threads. On a machine loaded with other work, a plain thread may wait
// tens of milliseconds for a processor while it holds the lock: that measures the machine, not the lock span. Where
// the system allows it they run at the lowest real-time priority; elsewhere the run goes on as it is.
class TimingCriticalThread {
 public:
  TimingCriticalThread() {
    ::pthread_getschedparam(::pthread_self(), &policy_, &parameters_);
    sched_param realTime{};
    realTime.sched_priority = 1;
    raised_ = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &realTime) == 0;
  }
  ~TimingCriticalThread() {
    if (raised_) {
      ::pthread_setschedparam(::pthread_self(), policy_, &parameters_);
    }
  }
  TimingCriticalThread(const TimingCriticalThread&) = delete;
  TimingCriticalThread& operator=(const TimingCriticalThread&) = delete;

 private:
  int policy_ = SCHED_OTHER;
  sched_param parameters_{};
  bool raised_ = false;
};

std::chrono::nanoseconds periodOf(double hertz) {
  return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / hertz));
}

// Runs in the child, as the extension's pump does: ticks at `hertz` once the first frame is there, each tick one
// copy through the pump's copy path, counting ticks that found the buffer busy.
[[noreturn]] void tickAsThePump(const std::filesystem::path& container, double hertz, int ticks, int reportFd) {
  const TimingCriticalThread timingCritical;
  CadenceReport report;
  std::optional<SharedFrameBuffer> buffer;
  const auto giveUp = Clock::now() + 20s;
  while (Clock::now() < giveUp) {
    if (!buffer) {
      buffer = FrameBridge::openSharedBuffer(container, false);
    }
    if (buffer && FrameBridge::isFresh(FrameBridge::readState(container), FrameBridge::wallClockNow())) {
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  if (buffer) {
    report.opened = true;
    std::vector<std::uint8_t> copy(FrameBridge::bufferLength);
    int busyRun = 0;
    auto next = Clock::now();
    for (int i = 0; i < ticks; ++i) {
      std::this_thread::sleep_until(next);
      next += periodOf(hertz);
      ++report.ticks;
      switch (buffer->copyFrameIfFresh(FrameBridge::wallClockNow(), copy.data(), FrameBridge::bytesPerRow)) {
        case SharedFrameBuffer::CopyResult::copied:
          ++report.copied;
          busyRun = 0;
          break;
        case SharedFrameBuffer::CopyResult::busy:
          ++report.busy;
          report.longestBusyRun = std::max(report.longestBusyRun, ++busyRun);
          break;
        case SharedFrameBuffer::CopyResult::stale:
          busyRun = 0;
          break;
      }
    }
  }
  const ssize_t written = ::write(reportFd, &report, sizeof report);
  ::_exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
}

// The real runtime folder is a tmpfs, as /dev/shm is; on a disk-backed folder the run would measure the disk.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vidlark-cadence-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~RuntimeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

media::VideoFrame cameraFrame() {
  return media::bgraTestFrame(FrameBridge::width, FrameBridge::height, [](int, int) {
    return std::array{0x60, 0x60, 0x60, 0x60};
  });
}

// The application renders camera frames at `cameraHertz` through the real compositor with an effect whose pixels
// take 25 ms to compute; the extension's pump ticks at 30 Hz in another process for ten seconds.
CadenceReport runCadence(double cameraHertz) {
  RuntimeFolder dir;
  EXPECT_FALSE(dir.path().empty());
  constexpr int kTicks = 300;
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // Forked before the compositor starts any thread.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    tickAsThePump(dir.path(), 30.0, kTicks, fds[1]);
  }
  ::close(fds[1]);
  EXPECT_GT(child, 0);

  // The effect's pixels are computed in the render: its kernel holds the render until 25 ms after the frame began,
  // as a heavy effect would.
  std::atomic<bool> heldThisFrame{false};
  Clock::time_point frameStart;
  const auto slowKernel = gfx::ColorKernel::make("slowRender", [&](gfx::Pixel*, int, std::span<const double>) {
    if (!heldThisFrame.exchange(true)) {
      std::this_thread::sleep_until(frameStart + 25ms);
    }
  });
  EXPECT_TRUE(slowKernel);
  FrameCompositor::Options options;
  options.threads = 2;
  options.suite = std::make_shared<settings::SettingsStore>();
  options.suite->set(SharedSettingsKey::videoEffect, QString("oldTV"));
  options.container = [&] { return std::optional<std::filesystem::path>(dir.path()); };
  options.effects = [&](VideoEffect, const gfx::Image& picture, double, double, effects::EffectState&) {
    heldThisFrame = false;
    return slowKernel->apply(picture.extent(), picture).value_or(picture);
  };
  FrameCompositor compositor(std::move(options));
  compositor.setFrameBuffer(*FrameBridge::openSharedBuffer(dir.path(), true));

  const media::VideoFrame frame = cameraFrame();
  int status = 0;
  auto next = Clock::now();
  Clock::duration rendering{};
  const TimingCriticalThread timingCritical;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    std::this_thread::sleep_until(next);
    next += periodOf(cameraHertz);
    frameStart = Clock::now();
    compositor.renderFrame(frame);
    rendering += Clock::now() - frameStart;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CadenceReport report;
  EXPECT_EQ(::read(fds[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
  ::close(fds[0]);
  EXPECT_TRUE(report.opened);
  EXPECT_EQ(report.ticks, kTicks);
  // Only that the writer kept publishing throughout; how fast this machine renders is not the point here.
  EXPECT_GT(compositor.generation(), 100u);
  if (compositor.generation() > 0) {
    ::testing::Test::RecordProperty(
        "meanRenderMicroseconds",
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(rendering).count() /
                         static_cast<long>(compositor.generation())));
  }
  return report;
}

void expectNoFreeze(const CadenceReport& report) {
  EXPECT_LE(report.busy * 100, report.ticks) << report.busy << " busy ticks of " << report.ticks;
  EXPECT_LE(report.longestBusyRun, 1) << "the picture froze for " << report.longestBusyRun << " ticks in a row";
  EXPECT_EQ(report.copied + report.busy, report.ticks) << "every tick found a fresh frame or a busy buffer";
  ::testing::Test::RecordProperty("busyTicks", report.busy);
}

TEST(FrameCadenceTest, ASlowRenderAtThePumpsOwnRateNeverFreezesThePicture) {
  expectNoFreeze(runCadence(30.0));
}

TEST(FrameCadenceTest, ACameraDriftingAgainstThePumpNeverFreezesThePicture) {
  expectNoFreeze(runCadence(29.97));
}

}  // namespace
}  // namespace vidlark
