/*
 * Publishes the fixed test pattern through the shared frame buffer on a 30-a-second schedule. It
 * can also hold the buffer file's lock in between, as a stalled writer would. openPublisher opens
 * the buffer and builds a Publisher, which paints the pattern once and reuses it for every frame.
 * stall runs the same Publisher before and after the hold, so generation numbers keep rising
 * across the pause. Each run reports its counts and timings as one stdout line.
 */
#include "tests/e2e/PatternWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "shared/FrameBridge.h"
#include "tests/e2e/TestPattern.h"

namespace vidlark::e2e {

namespace {

double monotonicNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class Publisher {
 public:
  explicit Publisher(SharedFrameBuffer buffer) : buffer_(std::move(buffer)), pixels_(FrameBridge::bufferLength) {
    paintPattern(pixels_.data());
  }

  const SharedFrameBuffer& buffer() const { return buffer_; }

  // Frames at 30 a second, each on its own tick of the steady clock.
  void run(std::chrono::milliseconds duration) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // Ticks are counted from start, so a late wake-up does not push later frames back. A duration
    // of 1,000 ms yields 31 ticks, from 0 to 999.99 ms.
    const auto period = std::chrono::microseconds(33'333);
    int written = 0;
    int refused = 0;
    double longestGap = 0;
    for (auto next = start; next - start < duration; next += period) {
      // If a write overruns, the next tick is already past and sleep_until returns at once. Frames
      // then come in a burst until the schedule is met.
      std::this_thread::sleep_until(next);
      const double now = FrameBridge::wallClockNow();
      // The generation rises on every attempt, refused ones included.
      if (buffer_.writeFrame(pixels_.data(), ++generation_, now)) {
        ++written;
        const double at = monotonicNow();
        // A writer starved by a loaded machine makes grey right: the caller needs to know it was.
        if (written > 1 && at - lastWrittenMonotonic_ > longestGap) {
          longestGap = at - lastWrittenMonotonic_;
        }
        lastWritten_ = now;
        lastWrittenMonotonic_ = at;
      } else {
        ++refused;
      }
    }
    std::printf("write-last %.3f %.3f written=%d refused=%d longest-gap=%.3f\n", lastWritten_, lastWrittenMonotonic_,
                written, refused, longestGap);
  }

 private:
  SharedFrameBuffer buffer_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t generation_ = 0;
  double lastWritten_ = 0;
  double lastWrittenMonotonic_ = 0;
};

std::optional<Publisher> openPublisher() {
  auto buffer = FrameBridge::openSharedBuffer(true);
  if (!buffer) {
    std::fprintf(stderr, "e2e_probe: cannot open the shared frame buffer (is XDG_RUNTIME_DIR set?)\n");
    return std::nullopt;
  }
  return Publisher(std::move(*buffer));
}

}  // namespace

bool PatternWriter::write(std::chrono::milliseconds duration) {
  auto publisher = openPublisher();
  if (!publisher) {
    return false;
  }
  std::printf("write-start %.3f\n", FrameBridge::wallClockNow());
  publisher->run(duration);
  return true;
}

bool PatternWriter::stall(std::chrono::milliseconds before, std::chrono::milliseconds hold,
                          std::chrono::milliseconds after) {
  auto publisher = openPublisher();
  if (!publisher) {
    return false;
  }
  publisher->run(before);
  // A descriptor of its own: flock belongs to the open file, so this is another holder, as a second process is.
  const int fd = ::open(publisher->buffer().path().c_str(), O_RDONLY | O_CLOEXEC);
  // LOCK_EX blocks until no other holder has the lock. A failed open or lock returns false with
  // nothing held.
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
    std::perror("e2e_probe: locking frame.raw");
    if (fd >= 0) {
      ::close(fd);
    }
    return false;
  }
  std::printf("stall-locked %.3f %.3f\n", FrameBridge::wallClockNow(), monotonicNow());
  // Flushed before the hold, so the locked line is visible while nothing is published.
  std::fflush(stdout);
  std::this_thread::sleep_for(hold);
  std::printf("stall-unlocked %.3f %.3f\n", FrameBridge::wallClockNow(), monotonicNow());
  ::close(fd);
  // Closing the descriptor above released the lock, so writes can resume.
  publisher->run(after);
  return true;
}

}  // namespace vidlark::e2e
