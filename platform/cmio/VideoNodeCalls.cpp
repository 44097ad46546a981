/*
 * Forwards each call to the POSIX function of the same name. The character-device check is built
 * from fstat and S_ISCHR instead.
 */
#include "platform/cmio/VideoNodeCalls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vidlark::cmio {

namespace {

class SystemVideoNodeCalls final : public VideoNodeCalls {
 public:
  int open(const char* path, int flags) override { return ::open(path, flags); }
  int isCharacterDevice(int fd) override {
    struct stat status {};
    // An fstat failure becomes -1, leaving errno as fstat set it.
    if (::fstat(fd, &status) != 0) {
      return -1;
    }
    return S_ISCHR(status.st_mode) ? 1 : 0;
  }
  int ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
  ssize_t write(int fd, const void* bytes, std::size_t length) override { return ::write(fd, bytes, length); }
  int close(int fd) override { return ::close(fd); }
};

}  // namespace

// Each call makes a new, stateless forwarder.
std::shared_ptr<VideoNodeCalls> VideoNodeCalls::system() {
  return std::make_shared<SystemVideoNodeCalls>();
}

}  // namespace vidlark::cmio
