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
#include "shared/MappedCopy.h"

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
    : fd_(std::exchange(other.fd_, -1)),
      pixels_(std::exchange(other.pixels_, nullptr)),
      stateFile_(std::exchange(other.stateFile_, nullptr)),
      generation_(other.generation_) {}

SharedFrameBuffer::FrameWriteGuard::~FrameWriteGuard() {
  if (pixels_ != nullptr) {
    lockWithRetryOnSignal(fd_, LOCK_UN);
  }
}

bool SharedFrameBuffer::FrameWriteGuard::copyIn(const std::uint8_t* frame) {
  return pixels_ != nullptr && copyMappedRows(pixels_, FrameBridge::bufferLength, frame, FrameBridge::bufferLength,
                                              FrameBridge::bufferLength, 1);
}

void SharedFrameBuffer::FrameWriteGuard::commit(double timestamp) {
  if (pixels_ != nullptr) {
    stateFile_->write(FrameState{generation_, timestamp});
  }
}

SharedFrameBuffer::SharedFrameBuffer(int fd, std::uint8_t* pixels, bool writable, std::filesystem::path path)
    : fd_(fd), pixels_(pixels), writable_(writable), path_(std::move(path)) {
  if (writable_) {
    stateFile_ = std::make_unique<FrameStateFile>(path_.parent_path());
  }
}

SharedFrameBuffer::SharedFrameBuffer(SharedFrameBuffer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      pixels_(std::exchange(other.pixels_, nullptr)),
      writable_(other.writable_),
      path_(std::move(other.path_)),
      stateFile_(std::move(other.stateFile_)),
      copiedFrameTimestamp_(other.copiedFrameTimestamp_) {}

SharedFrameBuffer& SharedFrameBuffer::operator=(SharedFrameBuffer&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    pixels_ = std::exchange(other.pixels_, nullptr);
    writable_ = other.writable_;
    path_ = std::move(other.path_);
    stateFile_ = std::move(other.stateFile_);
    copiedFrameTimestamp_ = other.copiedFrameTimestamp_;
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

SharedFrameBuffer::FrameWriteGuard SharedFrameBuffer::beginFrameWrite(std::uint64_t generation) {
  if (!writable_ || pixels_ == nullptr || !stateFile_) {
    return FrameWriteGuard(-1, nullptr, nullptr, 0);
  }
  const auto deadline = std::chrono::steady_clock::now() + kWriteLockPatience;
  for (;;) {
    if (lockWithRetryOnSignal(fd_, LOCK_EX | LOCK_NB)) {
      // Before the first pixel changes: should this process die before commit(), readers know the frame is torn.
      // Without that mark the pixels stay as they are.
      if (!stateFile_->write(FrameState::beingWritten(generation))) {
        lockWithRetryOnSignal(fd_, LOCK_UN);
        return FrameWriteGuard(-1, nullptr, nullptr, 0);
      }
      return FrameWriteGuard(fd_, pixels_, stateFile_.get(), generation);
    }
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      return FrameWriteGuard(-1, nullptr, nullptr, 0);
    }
    std::this_thread::sleep_for(kWriteLockRetry);
  }
}

bool SharedFrameBuffer::writeFrame(const std::uint8_t* pixels, std::uint64_t generation, double timestamp) {
  FrameWriteGuard guard = beginFrameWrite(generation);
  if (!guard || !guard.copyIn(pixels)) {
    return false;
  }
  // Under the lock, so that a reader never pairs this record with other pixels.
  guard.commit(timestamp);
  return true;
}

bool SharedFrameBuffer::lockForReading() {
  const auto deadline = std::chrono::steady_clock::now() + readLockPatience;
  for (;;) {
    if (lockWithRetryOnSignal(fd_, LOCK_SH | LOCK_NB)) {
      return true;
    }
    if (errno != EWOULDBLOCK) {
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // One last look: a busy machine may have kept this thread from running for much of the wait.
      return lockWithRetryOnSignal(fd_, LOCK_SH | LOCK_NB);
    }
    std::this_thread::sleep_for(kReadLockRetry);
  }
}

SharedFrameBuffer::CopyResult SharedFrameBuffer::copyFrame(std::uint8_t* destination,
                                                           std::size_t destinationBytesPerRow) {
  return copyLocked(std::nullopt, destination, destinationBytesPerRow, nullptr);
}

SharedFrameBuffer::CopyResult SharedFrameBuffer::copyFrameIfFresh(double now, std::uint8_t* destination,
                                                                  std::size_t destinationBytesPerRow,
                                                                  dispatch::HelperThread* helper) {
  return copyLocked(now, destination, destinationBytesPerRow, helper);
}

SharedFrameBuffer::CopyResult SharedFrameBuffer::copyLocked(std::optional<double> freshAt, std::uint8_t* destination,
                                                            std::size_t destinationBytesPerRow,
                                                            dispatch::HelperThread* helper) {
  if (pixels_ == nullptr || destination == nullptr || destinationBytesPerRow < FrameBridge::bytesPerRow) {
    return CopyResult::stale;
  }
  if (!lockForReading()) {
    return CopyResult::busy;
  }
  CopyResult result = CopyResult::stale;
  // The writer changes record and pixels only under its exclusive lock, so these two reads belong together. A
  // record marked as being written means its writer died mid-frame: the pixels are torn.
  const std::optional<FrameState> state =
      freshAt ? FrameBridge::readState(path_.parent_path()) : std::optional<FrameState>();
  const bool wanted = !freshAt || FrameBridge::isFresh(state, *freshAt);
  // A file cut short is refused here; one cut short during the copy is caught by the copy.
  struct stat status {};
  if (wanted && ::fstat(fd_, &status) == 0 && status.st_size >= static_cast<off_t>(FrameBridge::bufferLength) &&
      copyMappedRows(destination, destinationBytesPerRow, pixels_, FrameBridge::bytesPerRow, FrameBridge::bytesPerRow,
                     FrameBridge::height, helper)) {
    result = CopyResult::copied;
    if (state) {
      copiedFrameTimestamp_ = state->timestamp;
    }
  }
  lockWithRetryOnSignal(fd_, LOCK_UN);
  return result;
}

bool SharedFrameBuffer::isStillAtItsPath() const {
  struct stat atPath {};
  struct stat opened {};
  return fd_ >= 0 && ::lstat(path_.c_str(), &atPath) == 0 && ::fstat(fd_, &opened) == 0 &&
         atPath.st_dev == opened.st_dev && atPath.st_ino == opened.st_ino;
}

}  // namespace vidlark
