/*
 * Checks that a reader in another process never copies a frame that mixes two writes to
 * FrameBridge's shared buffer. The parent commits one uniform frame and forks a child that copies
 * frames until it has kCopies of them. Meanwhile the parent writes frames that are all kLow or all
 * kHigh in turn, through beginFrameWrite and commit. The child counts busy results, torn copies
 * and the values it saw, and sends its ReaderReport back through a pipe as raw bytes, which both
 * processes read with the same layout because they are one binary.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shared/FrameBridge.h"
#include "shared/SharedContainer.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

// What the reading process saw, sent back through a pipe.
struct ReaderReport {
  int copies = 0;
  int busy = 0;
  int torn = 0;
  bool sawLow = false;
  bool sawHigh = false;
};

constexpr std::uint8_t kLow = 0x10;
constexpr std::uint8_t kHigh = 0xEF;
constexpr int kCopies = 150;

// Runs in the child: copies frames until it has enough, checking that every copy is one uniform frame.
[[noreturn]] void readFrames(const std::filesystem::path& container, int reportFd) {
  ReaderReport report;
  auto buffer = FrameBridge::openSharedBuffer(container, false);
  if (buffer) {
    std::vector<std::uint8_t> copy(FrameBridge::bufferLength);
    // The attempt limit stops the child from spinning forever. Busy results use up attempts but
    // add no copy, so copies can end below kCopies, and the parent's equality check then fails.
    for (long attempt = 0; attempt < 50'000'000 && report.copies < kCopies; ++attempt) {
      const auto result = buffer->copyFrame(copy.data(), FrameBridge::bytesPerRow);
      if (result == SharedFrameBuffer::CopyResult::busy) {
        ++report.busy;
        continue;
      }
      ++report.copies;
      const std::uint8_t first = copy[0];
      // A copy counts as torn when any byte differs from its first byte; every frame is written
      // with a single value, so only a copy taken during a write can mix kLow and kHigh.
      if (!std::all_of(copy.begin(), copy.end(), [first](std::uint8_t b) { return b == first; })) {
        ++report.torn;
      }
      report.sawLow |= first == kLow;
      report.sawHigh |= first == kHigh;
    }
  }
  const ssize_t written = ::write(reportFd, &report, sizeof report);
  ::_exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
}

TEST(TornFrameTest, AReaderInAnotherProcessNeverCopiesHalfAFrame) {
  test::TempDir root;
  const auto container = SharedContainer::containerIn(root.path());
  ASSERT_TRUE(container);
  auto writer = FrameBridge::openSharedBuffer(container, true);
  ASSERT_TRUE(writer);
  {
    // Generation 0 is committed before the fork, so the child already has a whole frame to copy
    // from its first attempt.
    auto guard = writer->beginFrameWrite(0);
    ASSERT_TRUE(guard);
    std::memset(guard.pixels(), kLow, FrameBridge::bufferLength);
    guard.commit(FrameBridge::wallClockNow());
  }

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    readFrames(*container, fds[1]);
  }
  ::close(fds[1]);

  // Alternate uniform frames, each rendered in slices as a compositor would, until the reader is done.
  std::uint64_t generation = 1;
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child is alive, so the writer keeps changing frames
  // for exactly as long as the reads last.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    auto guard = writer->beginFrameWrite(generation);
    if (!guard) {
      continue;
    }
    const std::uint8_t value = (generation % 2 == 0) ? kLow : kHigh;
    // Each frame is filled in bands of 90 rows, so a copy taken between two bands would hold both
    // the old and the new value.
    for (int row = 0; row < FrameBridge::height; row += 90) {
      std::memset(guard.pixels() + row * FrameBridge::bytesPerRow, value, 90 * FrameBridge::bytesPerRow);
    }
    guard.commit(FrameBridge::wallClockNow());
    ++generation;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  ReaderReport report;
  ASSERT_EQ(::read(fds[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
  ::close(fds[0]);
  EXPECT_EQ(report.copies, kCopies);
  EXPECT_EQ(report.torn, 0);
  EXPECT_TRUE(report.sawLow && report.sawHigh) << "the writer must have changed frames during the reads";
  EXPECT_GT(generation, 2u);
  RecordProperty("busy", report.busy);
}

}  // namespace
}  // namespace vidlark
