/*
 * Checks that a program can be replaced only by root or one user by walking from the file up to
 * the root twice: once along the path as written and once along its canonical form. stat follows
 * links at each step, so a linked folder is judged by its target.
 */
#include "platform/sysext/ExecutableTrust.h"

#include <QFile>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace vidlark::sysext {
namespace {

// The file and each folder above it, up to the root, as stat sees them (through links).
bool chainIsTrusted(const std::filesystem::path& absolute, uid_t user) {
  for (std::filesystem::path current = absolute;; current = current.parent_path()) {
    struct stat status {};
    if (::stat(current.c_str(), &status) != 0) {
      return false;
    }
    // Owner must be root or `user`, and no group or other write bit may be set; a sticky /tmp,
    // mode 1777, fails on S_IWOTH.
    if ((status.st_uid != 0 && status.st_uid != user) || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return false;
    }
    // The walk ends here because parent_path of "/" is "/" again.
    if (current == current.root_path()) {
      return true;
    }
  }
}

}  // namespace

bool ExecutableTrust::isReplaceableOnlyByRootOrUser(const QString& path, uid_t user) {
  // lexically_normal drops "." and folds "..", so "/opt/x/../bin/p" is checked as "/opt/bin/p".
  const std::filesystem::path written = std::filesystem::path(QFile::encodeName(path).toStdString()).lexically_normal();
  if (!written.is_absolute()) {
    return false;
  }
  std::error_code error;
  // canonical fails for a missing file or a broken link, and the path is then refused.
  const std::filesystem::path resolved = std::filesystem::canonical(written, error);
  return !error && chainIsTrusted(written, user) && chainIsTrusted(resolved, user);
}

}  // namespace vidlark::sysext
