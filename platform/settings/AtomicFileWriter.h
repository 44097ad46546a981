#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vidlark::settings {

// Writes a private file (mode 0600) so that readers only ever see the whole old file or the whole new one: the
// bytes go to a temporary file beside the target, which replaces the target when the write is committed.
//
// The temporary is named ".<target name>.saving-XXXXXX" and is locked (flock) while it is written, so that a
// process killed in the middle of a save leaves a file that removeStaleTemporaries() recognises as its own and as
// abandoned, and never mistakes for a save in progress in another process.
class AtomicFileWriter {
 public:
  // Opens the temporary; see isOpen() and error().
  explicit AtomicFileWriter(std::filesystem::path target);
  // An uncommitted temporary is removed.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // The errno of the first failure, 0 while all went well.
  int error() const { return error_; }
  const std::filesystem::path& temporaryPath() const { return temporary_; }

  bool write(std::span<const char> bytes);
  // Flushes the temporary to disk and moves it over the target. False (and the temporary removed) on failure.
  bool commit();
  // Drops the temporary; the target stays as it was.
  void cancel();

  // The whole write in one call: none on success, else the errno.
  static std::optional<int> writeFile(const std::filesystem::path& target, std::span<const char> bytes);

  // True when fileName is a temporary of this writer; with a target name, only one made for that target.
  static bool isTemporaryName(std::string_view fileName, std::string_view targetName = {});
  // Removes the temporaries that killed saves left in folder: regular files of ours (same owner, never a link)
  // named as isTemporaryName(..., targetName) says and not locked by a writer that is still running. Returns how
  // many were removed.
  static int removeStaleTemporaries(const std::filesystem::path& folder, std::string_view targetName = {});

 private:
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace vidlark::settings
