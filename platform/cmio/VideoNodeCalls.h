#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace vidlark::cmio {

// The system calls a loopback output makes on its video node, each as its POSIX namesake (-1 with errno set on
// failure). The system's own by default; tests give one that records the calls, since build machines have no
// loopback driver to talk to.
class VideoNodeCalls {
 public:
  virtual ~VideoNodeCalls() = default;

  virtual int open(const char* path, int flags) = 0;
  // 1 for a character device, 0 for anything else, -1 when the descriptor cannot be inspected.
  virtual int isCharacterDevice(int fd) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual ssize_t write(int fd, const void* bytes, std::size_t length) = 0;
  virtual int close(int fd) = 0;

  // The real calls.
  static std::shared_ptr<VideoNodeCalls> system();
};

}  // namespace vidlark::cmio
