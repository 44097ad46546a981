/*
 * Keeps one descriptor on the record file in the container and rewrites its 16 bytes at offset 0
 * on each write. Before every write, ensureOpen reuses that descriptor while the path still names
 * the same device and inode. Otherwise it reopens the file, creating it if needed, and sizes it to
 * exactly one record.
 */
#include "shared/FrameStateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/FrameBridge.h"

namespace vidlark {

FrameStateFile::FrameStateFile(std::filesystem::path container)
    : path_(std::move(container) / FrameBridge::stateFileName) {}

FrameStateFile::~FrameStateFile() {
  close();
}

void FrameStateFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool FrameStateFile::ensureOpen() {
  struct stat atPath {};
  if (fd_ >= 0) {
    // lstat rather than stat, so a link put in place of the file counts as a replacement; the
    // reopen below then refuses it through O_NOFOLLOW.
    if (::lstat(path_.c_str(), &atPath) == 0 && atPath.st_dev == device_ && atPath.st_ino == inode_) {
      return true;
    }
    close();
  }
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    return false;
  }
  struct stat opened {};
  // A record file of another length (one left by something else) would never read as a record.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      (opened.st_size != static_cast<off_t>(FrameState::encodedSize) &&
       ::ftruncate(fd, static_cast<off_t>(FrameState::encodedSize)) != 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // Remembered for the identity check at the top of the next call.
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
  return true;
}

bool FrameStateFile::write(const FrameState& state) {
  if (!ensureOpen()) {
    return false;
  }
  const auto bytes = state.encoded();
  ssize_t written;
  do {
    // pwrite at offset 0 needs no seek and leaves the file position alone. A short write returns
    // false, and the next frame tries again.
    written = ::pwrite(fd_, bytes.data(), bytes.size(), 0);
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(bytes.size());
}

}  // namespace vidlark
