#include "shared/SharedFrameBuffer.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "shared/FrameBridge.h"

namespace vidlark {

namespace {

// A reader holds its shared lock for one copy of the buffer (well under a millisecond). Waiting longer than this
// means a stuck reader; the writer then skips the frame rather than freeze the render thread.
constexpr auto kWriteLockPatience = std::chrono::milliseconds(50);
constexpr auto kWriteLockRetry = std::chrono::microseconds(200);
// The writer holds its lock for one copy of the frame; a reader looks again this often while it waits.
constexpr auto kReadLockRetry = std::chrono::microseconds(100);

bool lockWithRetryOnSignal(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

SharedFrameBuffer::FrameWriteGuard::FrameWriteGuard(FrameWriteGuard&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pixels_(std::exchange(other.pixels_, nullptr)) {}

SharedFrameBuffer::FrameWriteGuard::~FrameWriteGuard() {
  if (pixels_ != nullptr) {
    lockWithRetryOnSignal(fd_, LOCK_UN);
  }
}

SharedFrameBuffer::SharedFrameBuffer(SharedFrameBuffer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      pixels_(std::exchange(other.pixels_, nullptr)),
      writable_(other.writable_),
      path_(std::move(other.path_)) {}

SharedFrameBuffer& SharedFrameBuffer::operator=(SharedFrameBuffer&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    pixels_ = std::exchange(other.pixels_, nullptr);
    writable_ = other.writable_;
    path_ = std::move(other.path_);
  }
  return *this;
}

SharedFrameBuffer::~SharedFrameBuffer() {
  release();
}

void SharedFrameBuffer::release() {
  if (pixels_ != nullptr) {
    ::munmap(pixels_, FrameBridge::bufferLength);
    pixels_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::size_t SharedFrameBuffer::size() const {
  return pixels_ != nullptr ? FrameBridge::bufferLength : 0;
}

SharedFrameBuffer::FrameWriteGuard SharedFrameBuffer::beginFrameWrite() {
  if (!writable_ || pixels_ == nullptr) {
    return FrameWriteGuard(-1, nullptr);
  }
  const auto deadline = std::chrono::steady_clock::now() + kWriteLockPatience;
  for (;;) {
    if (lockWithRetryOnSignal(fd_, LOCK_EX | LOCK_NB)) {
      return FrameWriteGuard(fd_, pixels_);
    }
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      return FrameWriteGuard(-1, nullptr);
    }
    std::this_thread::sleep_for(kWriteLockRetry);
  }
}

bool SharedFrameBuffer::writeFrame(const std::uint8_t* pixels, std::uint64_t generation, double timestamp) {
  FrameWriteGuard guard = beginFrameWrite();
  if (!guard) {
    return false;
  }
  std::memcpy(guard.pixels(), pixels, FrameBridge::bufferLength);
  // Under the lock, so that a reader never pairs this record with other pixels.
  FrameBridge::writeState(path_.parent_path(), generation, timestamp);
  return true;
}

bool SharedFrameBuffer::lockForReading() {
  const auto deadline = std::chrono::steady_clock::now() + readLockPatience;
  for (;;) {
    if (lockWithRetryOnSignal(fd_, LOCK_SH | LOCK_NB)) {
      return true;
    }
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kReadLockRetry);
  }
}

SharedFrameBuffer::CopyResult SharedFrameBuffer::copyFrame(std::uint8_t* destination,
                                                           std::size_t destinationBytesPerRow) {
  if (pixels_ == nullptr || destination == nullptr || destinationBytesPerRow < FrameBridge::bytesPerRow) {
    return CopyResult::stale;
  }
  if (!lockForReading()) {
    return CopyResult::busy;
  }
  // Someone cut the file short after it was mapped: touching the pages past its end would raise SIGBUS.
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || status.st_size < static_cast<off_t>(FrameBridge::bufferLength)) {
    lockWithRetryOnSignal(fd_, LOCK_UN);
    return CopyResult::stale;
  }
  if (destinationBytesPerRow == FrameBridge::bytesPerRow) {
    std::memcpy(destination, pixels_, FrameBridge::bufferLength);
  } else {
    for (int row = 0; row < FrameBridge::height; ++row) {
      std::memcpy(destination + row * destinationBytesPerRow, pixels_ + row * FrameBridge::bytesPerRow,
                  FrameBridge::bytesPerRow);
    }
  }
  lockWithRetryOnSignal(fd_, LOCK_UN);
  return CopyResult::copied;
}

SharedFrameBuffer::CopyResult SharedFrameBuffer::copyFrameIfFresh(const std::optional<FrameState>& state, double now,
                                                                  std::uint8_t* destination,
                                                                  std::size_t destinationBytesPerRow) {
  if (!FrameBridge::isFresh(state, now)) {
    return CopyResult::stale;
  }
  return copyFrame(destination, destinationBytesPerRow);
}

}  // namespace vidlark
