/*
 * Finds or makes the private shared folder under a runtime directory. It returns the path only
 * after checking, through a descriptor it opened, that the folder is a real directory owned by the
 * effective user. The folder's mode is then narrowed to 0700.
 */
#include "shared/SharedContainer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vidlark {

std::optional<std::filesystem::path> SharedContainer::containerURL() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') {
    return std::nullopt;
  }
  return containerIn(runtime);
}

std::optional<std::filesystem::path> SharedContainer::containerIn(const std::filesystem::path& runtimeDirectory) {
  // A relative runtime path is refused, so the result never depends on the current working
  // directory.
  if (!runtimeDirectory.is_absolute()) {
    return std::nullopt;
  }
  const std::filesystem::path container = runtimeDirectory / groupIdentifier;
  // EEXIST is accepted because the folder may be left from an earlier run. Whether it is usable is
  // decided by the checks below.
  if (::mkdir(container.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::nullopt;
  }
  // Check the folder through a descriptor, so that what is checked is what was opened (a link is refused).
  const int fd = ::open(container.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat info {};
  bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  // Any group or other bit, as in 0755, is cleared to 0700. If fchmod fails, the folder is
  // refused.
  if (ours && (info.st_mode & 077) != 0) {
    ours = ::fchmod(fd, 0700) == 0;
  }
  ::close(fd);
  if (!ours) {
    return std::nullopt;
  }
  return container;
}

}  // namespace vidlark
