/*
 * Drives the extension's frame pump through damage to the shared frame file and to its writers,
 * using the fixture's test host and manual clock. Each case publishes whole pattern frames, then
 * deletes the file, relinks it, truncates it or kills a writer in mid-frame. After each tick it
 * checks that the sent sample is a whole published frame or the dark grey fill. Writer processes
 * are forked so that a SIGKILL can land while they hold the buffer.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "tests/extension/ExtensionTestFixture.h"

namespace vidlark::extension::test {
namespace {

using namespace std::chrono_literals;

// kTickInterval is counted in nanoseconds, as the division assumes. State records are stamped this
// far ahead of the wall clock.
constexpr double kTickSeconds = CameraExtensionDeviceSource::kTickInterval.count() / 1e9;

std::filesystem::path framePath() {
  return *SharedContainer::containerURL() / FrameBridge::frameFileName;
}

bool isUniform(const std::vector<std::uint8_t>& pixels, std::uint8_t value) {
  return std::all_of(pixels.begin(), pixels.end(), [value](std::uint8_t b) { return b == value; });
}

TEST_F(ExtensionTest, AFrameFileDeletedAndMadeAgainIsOpenedAgain) {
  startOneStream();
  const auto first = publishPatternAndTick(1);
  ASSERT_EQ(pixelsOf(*lastFrame().sample), first);

  // Gone (the container was wiped): the old file's last picture is not sent, even beside a fresh record.
  std::filesystem::remove(framePath());
  // Dropping the fixture's writer makes the next publishFrame open a new shared buffer.
  writer_.reset();
  // A fresh record alone must not bring back the deleted file's picture: the fill is expected and
  // the mapping is dropped.
  FrameBridge::writeState(container(), 40, host_.wallClockSeconds() + kTickSeconds);
  tick();
  EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample));
  EXPECT_FALSE(device().hasFrameBufferMapping());

  // The application starts again and makes a new frame.raw: its frames are sent.
  const auto second = publishPatternAndTick(2);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), second);
  const auto third = publishPatternAndTick(3);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), third);
}

TEST_F(ExtensionTest, AFrameFileReplacedByALinkGivesTheFill) {
  startOneStream();
  publishPatternAndTick(1);
  ASSERT_TRUE(device().hasFrameBufferMapping());

  const std::filesystem::path elsewhere = container() / "elsewhere.raw";
  {
    // The lure holds a pattern frame, so sending it would fail the fill check.
    const auto lure = patternFrame(7);
    std::ofstream out(elsewhere, std::ios::binary);
    out.write(reinterpret_cast<const char*>(lure.data()), static_cast<std::streamsize>(lure.size()));
  }
  std::filesystem::remove(framePath());
  std::filesystem::create_symlink(elsewhere, framePath());
  for (int i = 0; i < 3; ++i) {
    FrameBridge::writeState(container(), 60 + i, host_.wallClockSeconds() + kTickSeconds);
    tick();
    EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample)) << "tick " << i;
  }
  EXPECT_FALSE(device().hasFrameBufferMapping());
}

TEST_F(ExtensionTest, AFrameFileCutAndRegrownWhileThePumpCopiesNeverCrashesIt) {
  startOneStream();
  publishPatternAndTick(4);
  ASSERT_TRUE(device().hasFrameBufferMapping());
  const std::size_t sentBefore = host_.frameCount();

  std::atomic<bool> stop{false};
  std::thread cutter([&] {
    // The file is opened by path, then shrunk to 4096 bytes and grown back in a loop, so a mapping
    // of full length can briefly reach past the file's end.
    const int fd = ::open(framePath().c_str(), O_RDWR | O_CLOEXEC);
    while (fd >= 0 && !stop.load()) {
      (void)::ftruncate(fd, 4096);
      (void)::ftruncate(fd, static_cast<off_t>(FrameBridge::bufferLength));
    }
    if (fd >= 0) {
      ::close(fd);
    }
  });
  int ticks = 0;
  // This is three seconds of real time, not of the manual clock, so the race runs for however many
  // ticks fit.
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < end) {
    FrameBridge::writeState(container(), 100 + ticks, host_.wallClockSeconds() + kTickSeconds);
    tick();
    ++ticks;
  }
  stop = true;
  cutter.join();
  // Every tick must still send a sample, whatever the pump managed to read.
  EXPECT_EQ(host_.frameCount(), sentBefore + static_cast<std::size_t>(ticks)) << "every tick sent a picture";

  // Restores the full length in case the cutter stopped just after a shrink.
  std::filesystem::resize_file(framePath(), FrameBridge::bufferLength);
  const auto after = publishPatternAndTick(5);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), after);
  RecordProperty("ticksDuringTheRace", ticks);
}

TEST_F(ExtensionTest, AWriterKilledMidFrameLeavesTheFillNotATornFrame) {
  startOneStream();
  const auto first = publishPatternAndTick(1);
  ASSERT_EQ(pixelsOf(*lastFrame().sample), first);

  // The pipe lets the child report in one byte whether it holds the write guard before the parent
  // ticks.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child waits in pause() until it is killed. _exit keeps it from running exit handlers in
  // the forked copy of the test process.
  if (child == 0) {
    // Another application process: half of its next frame is written when it dies.
    auto writer = FrameBridge::openSharedBuffer(container(), true);
    std::optional<SharedFrameBuffer::FrameWriteGuard> guard;
    if (writer) {
      guard.emplace(writer->beginFrameWrite(2));
    }
    const char held = guard && guard->held() ? 1 : 0;
    if (held != 0) {
      std::fill_n(guard->pixels(), FrameBridge::bufferLength / 2, 0xEE);
    }
    (void)::write(ready[1], &held, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(held, 1);

  // While it holds the buffer the pump waits for it, then shows the previous picture once more.
  tick();
  // A tick during the held write resends the first frame, not the half-written one.
  EXPECT_EQ(pixelsOf(*lastFrame().sample), first);

  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // Once the holder is dead, the following ticks send the fill.
  for (int i = 0; i < 3; ++i) {
    tick();
    EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample)) << "tick " << i << " after the kill";
  }

  // The next whole frame is sent again.
  const auto next = publishPatternAndTick(3);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), next);
}

TEST_F(ExtensionTest, WritersKilledAtAnyMomentNeverGetAHalfFrameSent) {
  startOneStream();
  // A fixed seed gives the same kill delays, 1 to 5 ms, on every run.
  std::mt19937 random(21);
  int whole = 0;
  int fills = 0;
  for (int round = 0; round < 25; ++round) {
    const double timestamp = host_.wallClockSeconds() + kTickSeconds;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto writer = FrameBridge::openSharedBuffer(container(), true);
      const std::vector<std::uint8_t> low(FrameBridge::bufferLength, 0x11);
      const std::vector<std::uint8_t> high(FrameBridge::bufferLength, 0xEE);
      // Frames alternate between all 0x11 and all 0xEE until the child is killed, so any mixture
      // shows a torn frame. _exit is reached only if opening the buffer failed.
      for (std::uint64_t generation = 1; writer; ++generation) {
        writer->writeFrame((generation % 2 == 0 ? low : high).data(), generation, timestamp);
        std::this_thread::sleep_for(100us);  // part of the time between frames, part inside one
      }
      ::_exit(1);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 4000));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    tick();
    const cmio::TestHost::RecordedFrame frame = lastFrame();
    const auto pixels = pixelsOf(*frame.sample);
    if (isUniform(pixels, 0x11) || isUniform(pixels, 0xEE)) {
      ++whole;
    } else if (isDarkGreyFill(*frame.sample)) {
      ++fills;
    } else {
      ADD_FAILURE() << "round " << round << ": a torn frame was sent";
    }
  }
  // The counts of whole and filled rounds are recorded, not asserted; only a torn frame fails the
  // test.
  RecordProperty("wholeFrames", whole);
  RecordProperty("fills", fills);
}

}  // namespace
}  // namespace vidlark::extension::test
