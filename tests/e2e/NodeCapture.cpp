/*
 * Reads a V4L2 capture node the way a streaming client does and logs one line per frame. run sets
 * a SIGINT flag, opens the node non-blocking and requires YUYV at kWidth by kHeight. It then maps
 * and queues the driver's MMAP buffers and starts streaming. Next it loops through poll, DQBUF,
 * classify, print and QBUF until the duration passes or SIGINT arrives. Device owns the descriptor
 * and every mapping, so each early return unmaps and closes through its destructor. Any failed
 * call, or a wait longer than `patience`, ends the run with a capture-error line and false.
 */
#include "tests/e2e/NodeCapture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "tests/e2e/TestPattern.h"

namespace vidlark::e2e {

namespace {

// Set by SIGINT: the capture ends as if its time were up. A signal handler can only reach a flag of this kind.
volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) {
  interrupted = 1;
}

// Repeats the call while it fails with EINTR. The SIGINT handler is installed without SA_RESTART,
// so an ioctl in flight when the signal lands would otherwise fail.
int retryIoctl(int fd, unsigned long request, void* argument) {
  int result = 0;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

// Whole and fractional seconds as one double: 12 s and 500,000,000 ns give 12.5.
double clockSeconds(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wallClock() {
  return clockSeconds(CLOCK_REALTIME);
}

bool fail(const char* what) {
  std::printf("capture-error %s: %s\n", what, std::strerror(errno));
  return false;
}

struct Mapping {
  void* address = MAP_FAILED;
  std::size_t length = 0;
};

// Owns the node's descriptor and the buffer mappings, and is not copyable, so cleanup runs exactly
// once. Entries stored as MAP_FAILED are skipped when unmapping, which lets run record a mapping
// before testing it.
class Device {
 public:
  explicit Device(int fd) : fd_(fd) {}
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() {
    for (const auto& mapping : mappings_) {
      if (mapping.address != MAP_FAILED) {
        ::munmap(mapping.address, mapping.length);
      }
    }
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int fd() const { return fd_; }
  std::vector<Mapping>& mappings() { return mappings_; }

 private:
  int fd_;
  std::vector<Mapping> mappings_;
};

}  // namespace

bool NodeCapture::run(const std::filesystem::path& node, std::chrono::milliseconds duration,
                      std::chrono::milliseconds patience) {
  // Value-initialised, so sa_flags is zero. The handler does nothing but set the flag the capture
  // loop tests.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);  // no SA_RESTART: poll returns at once

  Device device(::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (device.fd() < 0) {
    return fail("open");
  }
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (retryIoctl(device.fd(), VIDIOC_G_FMT, &format) < 0) {
    return fail("VIDIOC_G_FMT");
  }
  const auto& picture = format.fmt.pix;
  // The pixel format's four bytes, lowest first, as printable characters with a terminating zero
  // for %s.
  char fourcc[5] = {static_cast<char>(picture.pixelformat & 0xff), static_cast<char>((picture.pixelformat >> 8) & 0xff),
                    static_cast<char>((picture.pixelformat >> 16) & 0xff),
                    static_cast<char>((picture.pixelformat >> 24) & 0xff), 0};
  std::printf("capture-format %ux%u %s bytesperline=%u\n", picture.width, picture.height, fourcc, picture.bytesperline);
  // Rows may carry padding, so bytesperline only has to reach two bytes per pixel. classify is
  // handed the real stride.
  if (picture.pixelformat != V4L2_PIX_FMT_YUYV || picture.width != kWidth || picture.height != kHeight ||
      picture.bytesperline < kWidth * 2) {
    std::printf("capture-error format: not YUYV %dx%d\n", kWidth, kHeight);
    return false;
  }

  v4l2_requestbuffers request{};
  // Only a request: the driver writes back the count it granted, and the loop below maps and
  // queues that many.
  request.count = 4;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (retryIoctl(device.fd(), VIDIOC_REQBUFS, &request) < 0) {
    return fail("VIDIOC_REQBUFS");
  }
  for (unsigned index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (retryIoctl(device.fd(), VIDIOC_QUERYBUF, &buffer) < 0) {
      return fail("VIDIOC_QUERYBUF");
    }
    Mapping mapping;
    mapping.length = buffer.length;
    mapping.address = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, device.fd(), buffer.m.offset);
    device.mappings().push_back(mapping);
    if (mapping.address == MAP_FAILED) {
      return fail("mmap");
    }
    // Each buffer is queued as soon as it is mapped, so the driver has every one of them to fill
    // once streaming starts.
    if (retryIoctl(device.fd(), VIDIOC_QBUF, &buffer) < 0) {
      return fail("VIDIOC_QBUF");
    }
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (retryIoctl(device.fd(), VIDIOC_STREAMON, &type) < 0) {
    return fail("VIDIOC_STREAMON");
  }
  std::printf("capture-start %.3f\n", wallClock());
  // Flushed at once, so whatever reads stdout has the start time before any frame line.
  std::fflush(stdout);

  // Deadline on the wall clock: a duration of 5,000 ms ends the loop 5.0 s after this point.
  const double end = wallClock() + static_cast<double>(duration.count()) / 1000.0;
  long frames = 0;
  while (wallClock() < end && interrupted == 0) {
    pollfd ready{device.fd(), POLLIN, 0};
    // Waits at most `patience` for a filled buffer. A timeout means no frame came in that time and
    // ends the run.
    const int polled = ::poll(&ready, 1, static_cast<int>(patience.count()));
    if (polled < 0 && errno == EINTR) {
      continue;  // the loop's test sees an interruption
    }
    if (polled < 0) {
      return fail("poll");
    }
    if (polled == 0) {
      std::printf("capture-error wait: no frame for %lld ms\n", static_cast<long long>(patience.count()));
      return false;
    }
    if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      std::printf("capture-error poll: revents 0x%x\n", static_cast<unsigned>(ready.revents));
      return false;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (retryIoctl(device.fd(), VIDIOC_DQBUF, &buffer) < 0) {
      // The descriptor is non-blocking, so readiness without a finished buffer gives EAGAIN, and
      // the loop simply polls again.
      if (errno == EAGAIN) {
        continue;
      }
      return fail("VIDIOC_DQBUF");
    }
    const double at = wallClock();
    const double dequeued = clockSeconds(CLOCK_MONOTONIC);
    // The driver stamps a frame when it is written: the time the camera sent it, whatever this client's delay.
    const bool stamped = (buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    // Without a monotonic driver stamp, sent equals the dequeue time, so the two columns print the
    // same value.
    const double sent =
        stamped ? static_cast<double>(buffer.timestamp.tv_sec) + static_cast<double>(buffer.timestamp.tv_usec) / 1e6
                : dequeued;
    // Checks the driver's index before it selects a mapping to read as pixels.
    if (buffer.index >= device.mappings().size()) {
      std::printf("capture-error VIDIOC_DQBUF: buffer index %u out of range\n", buffer.index);
      return false;
    }
    const auto* pixels = static_cast<const std::uint8_t*>(device.mappings()[buffer.index].address);
    const FrameKind kind = classify(pixels, picture.bytesperline);
    std::printf("frame %ld %u %.3f %.3f %.3f %s\n", frames++, buffer.sequence, at, dequeued, sent, frameKindName(kind));
    // The buffer goes straight back to the driver to be refilled, so all but the one being
    // inspected stay queued.
    if (retryIoctl(device.fd(), VIDIOC_QBUF, &buffer) < 0) {
      return fail("VIDIOC_QBUF");
    }
  }
  // Reached only when the deadline passes or SIGINT was caught.
  if (retryIoctl(device.fd(), VIDIOC_STREAMOFF, &type) < 0) {
    return fail("VIDIOC_STREAMOFF");
  }
  std::printf("capture-end frames=%ld\n", frames);
  return true;
}

}  // namespace vidlark::e2e
