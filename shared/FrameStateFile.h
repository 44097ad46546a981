#pragma once

#include <sys/types.h>

#include <filesystem>

#include "shared/FrameState.h"

namespace vidlark {

// The writer's frame_state.bin, opened once and its 16-byte record rewritten in place with one pwrite, so that
// updating it costs a few microseconds inside the frame lock (a temporary file and a rename cost about a
// millisecond). Readers read the record only under the frame lock (SharedFrameBuffer), which the writer holds
// exclusively while it writes here, so they never see it half-written. When the path no longer names the file
// that is open (it was deleted or replaced), the next write opens it again, so the record is always where readers
// look.
class FrameStateFile {
 public:
  explicit FrameStateFile(std::filesystem::path container);
  FrameStateFile(const FrameStateFile&) = delete;
  FrameStateFile& operator=(const FrameStateFile&) = delete;
  ~FrameStateFile();

  // False when the record could not be written (the next frame tries again).
  bool write(const FrameState& state);

 private:
  bool ensureOpen();
  void close();

  std::filesystem::path path_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace vidlark
