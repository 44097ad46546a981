/*
 * Opens and maps the shared frame file, and writes and reads the small state record beside it. The
 * state is replaced through a temporary file and rename, so a reader sees a whole record or the
 * previous one. Reads take at most one byte past a record and hand the bytes to
 * FrameState::decode. Each short form fills in SharedContainer::containerURL() or the wall clock
 * and calls its explicit form.
 */
#include "shared/FrameBridge.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "shared/SharedContainer.h"

namespace vidlark {

namespace {

// Closes a descriptor on every early return.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor on so the destructor no longer closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::optional<SharedFrameBuffer> FrameBridge::openSharedBuffer(bool writable) {
  return openSharedBuffer(SharedContainer::containerURL(), writable);
}

std::optional<SharedFrameBuffer> FrameBridge::openSharedBuffer(const std::optional<std::filesystem::path>& container,
                                                               bool writable) {
  if (!container) {
    return std::nullopt;
  }
  const std::filesystem::path path = *container / frameFileName;
  // O_NONBLOCK only keeps a stray FIFO from hanging the open; it means nothing for the regular file we want.
  const int flags = (writable ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  // Mode 0600 applies only when the file is created.
  Descriptor fd(::open(path.c_str(), flags, 0600));
  if (fd.get() < 0) {
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const auto length = static_cast<off_t>(bufferLength);
  if (writable) {
    // A writer grows or shrinks the file to exactly 3,686,400 bytes (1280 × 720 × 4); pixels
    // already within that length stay.
    if (info.st_size != length && ::ftruncate(fd.get(), length) != 0) {
      return std::nullopt;
    }
  } else if (info.st_size < length) {
    // Touching pages past the end of the file would raise SIGBUS.
    return std::nullopt;
  }
  // MAP_SHARED makes stores through the mapping visible to the other process mapping the same
  // file.
  void* mapping = ::mmap(nullptr, bufferLength, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd.get(), 0);
  if (mapping == MAP_FAILED) {
    return std::nullopt;
  }
  // The descriptor stays open with the mapping: the frame lock is taken on it.
  return SharedFrameBuffer(fd.release(), static_cast<std::uint8_t*>(mapping), writable, path);
}

void FrameBridge::writeState(std::uint64_t generation) {
  writeState(SharedContainer::containerURL(), generation, wallClockNow());
}

void FrameBridge::writeState(const std::optional<std::filesystem::path>& container, std::uint64_t generation,
                             double timestamp) {
  if (!container) {
    return;
  }
  const auto bytes = FrameState{generation, timestamp}.encoded();
  // The temporary file sits in the same folder, so the rename replaces the target in one step.
  std::string temporary = (*container / ".frame_state.bin.XXXXXX").string();
  Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    return;
  }
  const bool written = writeAll(fd.get(), bytes.data(), bytes.size());
  // Closing is checked separately because buffered write errors may surface only at close.
  const bool closed = ::close(fd.release()) == 0;
  const std::filesystem::path target = *container / stateFileName;
  // On any failure the temporary file is removed and the old record stays.
  if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

std::optional<FrameState> FrameBridge::readState() {
  return readState(SharedContainer::containerURL());
}

std::optional<FrameState> FrameBridge::readState(const std::optional<std::filesystem::path>& container) {
  if (!container) {
    return std::nullopt;
  }
  const std::filesystem::path path = *container / stateFileName;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  // One byte more than a record, so that a longer file is told apart from a record.
  std::uint8_t buffer[FrameState::encodedSize + 1];
  std::size_t total = 0;
  while (total < sizeof buffer) {
    const ssize_t got = ::read(fd.get(), buffer + total, sizeof buffer - total);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    total += static_cast<std::size_t>(got);
  }
  // decode receives every byte read, including a seventeenth when the file is longer than a
  // record.
  return FrameState::decode(std::span<const std::uint8_t>(buffer, total));
}

bool FrameBridge::isFresh(const std::optional<FrameState>& state, double now) {
  // With timestamp 100.0, now 100.5 is fresh (0.5 < 0.75), now 101.0 is stale, and now 99.0 gives
  // -1.0, which is fresh.
  return state.has_value() && now - state->timestamp < freshnessInterval;
}

double FrameBridge::wallClockNow() {
  // The seconds are kept as a double, so the fraction of a second survives.
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(sinceEpoch).count();
}

}  // namespace vidlark
