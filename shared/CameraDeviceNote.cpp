/*
 * Passes a short note through one file in the container. write() builds it in a temporary file and
 * renames it over the target, remove() deletes it, and read() accepts it only while it is young,
 * small and a regular file. A reader therefore sees the old note or the new one, never a partial
 * one.
 */
#include "shared/CameraDeviceNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace vidlark {

namespace {

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  // Closes now, telling whether that worked (a write may only fail at the close).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

}  // namespace

void CameraDeviceNote::write(const std::filesystem::path& container, const std::string& text) {
  std::string temporary = (container / ".camera_device_note.XXXXXX").string();
  // mkostemp replaces the XXXXXX in place, which is why the path is a mutable string.
  Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));  // made 0600
  if (fd.get() < 0) {
    return;
  }
  const char* bytes = text.data();
  std::size_t left = text.size();
  bool written = true;
  while (left > 0) {
    const ssize_t count = ::write(fd.get(), bytes, left);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // A write of zero bytes counts as failure so the loop cannot spin.
    if (count <= 0) {
      written = false;
      break;
    }
    bytes += count;
    left -= static_cast<std::size_t>(count);
  }
  // The close is checked because a write may only report failure there.
  const bool closed = fd.close();
  const std::filesystem::path target = container / fileName;
  // Any failure removes the temporary file and leaves the previous note in place.
  if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

void CameraDeviceNote::remove(const std::filesystem::path& container) {
  ::unlink((container / fileName).c_str());
}

std::optional<std::string> CameraDeviceNote::read(const std::filesystem::path& container,
                                                  std::chrono::system_clock::time_point now) {
  const std::filesystem::path path = container / fileName;
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO from hanging the open.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return std::nullopt;
  }
  std::optional<std::string> note;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<std::size_t>(info.st_size) <= maxLength) {
    const auto written =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    // A modification time in the future gives a negative age and counts as fresh.
    if (now - written < maxAge) {
      std::string text(static_cast<std::size_t>(info.st_size), '\0');
      std::size_t total = 0;
      while (total < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + total, text.size() - total);
        if (got < 0 && errno == EINTR) {
          continue;
        }
        if (got <= 0) {
          break;
        }
        total += static_cast<std::size_t>(got);
      }
      // A read that stops short keeps only the bytes that arrived.
      text.resize(total);
      if (!text.empty()) {
        note = std::move(text);
      }
    }
  }
  return note;
}

}  // namespace vidlark
