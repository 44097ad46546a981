/*
 * Saves a file by writing a locked temporary in the target's folder and renaming it over the
 * target, and removes the temporaries that killed saves leave behind. The constructor creates and
 * locks the temporary, write() appends to it and commit() syncs and renames it. A failure on that
 * path records errno in error_ and calls discard(), so every later call returns false. The lock
 * lasts as long as the descriptor, which lets removeStaleTemporaries() tell a live save from an
 * abandoned one.
 */
#include "platform/settings/AtomicFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vidlark::settings {

namespace {

constexpr std::string_view kTag = ".saving-";
constexpr std::size_t kRandomLength = 6;  // what mkostemp fills in

// Accepts exactly six ASCII letters or digits: "Ab12Cd" passes, while "Ab1-Cd" and "Ab12C" do not.
bool isRandomPart(std::string_view text) {
  if (text.size() != kRandomLength) {
    return false;
  }
  for (const char c : text) {
    const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alphanumeric) {
      return false;
    }
  }
  return true;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
  const std::string name = target_.filename().string();
  if (name.empty()) {
    error_ = EINVAL;
    return;
  }
  // The temporary sits in the target's own folder so that the later rename stays within one file
  // system; for a target "a.json" the pattern is ".a.json.saving-XXXXXX".
  std::string pattern = (target_.parent_path() / ("." + name + std::string(kTag) + "XXXXXX")).string();
  // mkostemp makes the file 0600 whatever the umask.
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  temporary_ = pattern;
  // Marks the save as in progress for removeStaleTemporaries() in other processes.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno;
    discard();
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  discard();
}

bool AtomicFileWriter::write(std::span<const char> bytes) {
  if (fd_ < 0) {
    return false;
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // Loops because write may store fewer bytes than asked; an interrupted call is retried, and any
  // other error removes the temporary so that commit() fails too.
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      error_ = errno;
      discard();
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AtomicFileWriter::commit() {
  if (fd_ < 0) {
    return false;
  }
  // Renaming while the lock is held: the name is either the locked temporary or the finished target.
  if (::fsync(fd_) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    discard();
    return false;
  }
  // The temporary's name now belongs to the target, so it is cleared first to keep the
  // destructor's discard() from unlinking the new file.
  temporary_.clear();
  const int fd = fd_;
  fd_ = -1;
  // A close failure returns false even though the rename has already replaced the target; EINTR is
  // not counted as a failure.
  if (::close(fd) != 0 && errno != EINTR) {
    error_ = errno;
    return false;
  }
  return true;
}

void AtomicFileWriter::cancel() {
  discard();
}

// Unlinking before closing keeps the lock held until the name is gone, so a scan never finds this
// file unlocked under that name.
void AtomicFileWriter::discard() {
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::optional<int> AtomicFileWriter::writeFile(const std::filesystem::path& target, std::span<const char> bytes) {
  AtomicFileWriter writer(target);
  if (writer.write(bytes) && writer.commit()) {
    return std::nullopt;
  }
  return writer.error() != 0 ? writer.error() : EIO;
}

bool AtomicFileWriter::isTemporaryName(std::string_view fileName, std::string_view targetName) {
  // "." + target + ".saving-" + six random characters
  if (fileName.size() < 1 + kTag.size() + kRandomLength + 1 || fileName.front() != '.') {
    return false;
  }
  const std::string_view random = fileName.substr(fileName.size() - kRandomLength);
  const std::string_view rest = fileName.substr(1, fileName.size() - 1 - kRandomLength);
  if (!isRandomPart(random) || !rest.ends_with(kTag)) {
    return false;
  }
  const std::string_view target = rest.substr(0, rest.size() - kTag.size());
  if (target.empty()) {
    return false;
  }
  return targetName.empty() || target == targetName;
}

int AtomicFileWriter::removeStaleTemporaries(const std::filesystem::path& folder, std::string_view targetName) {
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    return 0;
  }
  DIR* listing = ::fdopendir(folderFd);
  if (listing == nullptr) {
    ::close(folderFd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!isTemporaryName(name, targetName)) {
      continue;
    }
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a FIFO with a
    // matching name from blocking; such entries are skipped.
    const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat opened {};
    struct stat named {};
    // Only our own regular files, and only while the name still denotes the file that was checked.
    const bool ours = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid();
    // The flock succeeds only when no writer still holds the descriptor, because a writer keeps
    // its lock until commit() or discard() closes it.
    if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino && ::unlinkat(folderFd, entry->d_name, 0) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  ::closedir(listing);  // closes folderFd too
  return removed;
}

}  // namespace vidlark::settings
