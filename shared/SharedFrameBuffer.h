#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/dispatch/HelperThread.h"
#include "shared/FrameState.h"
#include "shared/FrameStateFile.h"

namespace vidlark {

// The mapped pixels of frame.raw (1280 x 720 BGRA, top row first, 5,120 bytes per row) and the descriptor that
// carries its lock. Made by FrameBridge::openSharedBuffer; kept by its owner.
//
// The two processes never see half a frame: the writer renders into memory of its own and holds an exclusive flock
// on frame.raw only while it copies the finished frame in and writes the state record in place (writeFrame, about
// a tenth of a millisecond); the reader reads the record and copies the pixels under a shared flock. A reader that
// finds the buffer busy waits for it a few milliseconds, and only then tells its caller to resend the previous frame
// (which the caller does only while that frame is itself fresh).
//
// A writer that dies mid-frame leaves the lock free and the pixels torn; the record it wrote before it began
// (FrameState::beingWritten) tells readers so, and they send the fill until a frame is complete again. Copies in
// either direction survive frame.raw being cut short meanwhile (MappedCopy).
class SharedFrameBuffer {
 public:
  // Held while the writer has the buffer to itself: the exclusive lock is taken and the state record already says
  // that frame `generation` is being written. commit() then records the frame as complete; a guard that goes
  // without it leaves that mark. A guard that could not get the lock (a reader stuck mid-copy for longer than the
  // writer waits) is not held(): the caller must not touch the pixels and should skip the frame.
  class FrameWriteGuard {
   public:
    FrameWriteGuard(FrameWriteGuard&& other) noexcept;
    FrameWriteGuard& operator=(FrameWriteGuard&&) = delete;
    FrameWriteGuard(const FrameWriteGuard&) = delete;
    ~FrameWriteGuard();

    bool held() const { return pixels_ != nullptr; }
    explicit operator bool() const { return held(); }
    // The mapped pixels while held, else null.
    std::uint8_t* pixels() const { return pixels_; }
    // Copies a whole frame into the mapping; false when frame.raw was cut short under it.
    bool copyIn(const std::uint8_t* frame);
    // Records the frame as complete, written at `timestamp` (seconds since 1970).
    void commit(double timestamp);

   private:
    friend class SharedFrameBuffer;
    FrameWriteGuard(int fd, std::uint8_t* pixels, FrameStateFile* stateFile, std::uint64_t generation)
        : fd_(fd), pixels_(pixels), stateFile_(stateFile), generation_(generation) {}
    int fd_ = -1;
    std::uint8_t* pixels_ = nullptr;
    FrameStateFile* stateFile_ = nullptr;
    std::uint64_t generation_ = 0;
  };

  static constexpr std::chrono::milliseconds readLockPatience{5};

  enum class CopyResult {
    copied,  // the whole frame was copied
    busy,    // the writer held the buffer for all of readLockPatience; nothing was copied, resend the previous frame
    stale,   // no complete record younger than 0.75 s, or frame.raw cut short; send the fill
  };

  SharedFrameBuffer(SharedFrameBuffer&& other) noexcept;
  SharedFrameBuffer& operator=(SharedFrameBuffer&& other) noexcept;
  SharedFrameBuffer(const SharedFrameBuffer&) = delete;
  SharedFrameBuffer& operator=(const SharedFrameBuffer&) = delete;
  ~SharedFrameBuffer();

  bool writable() const { return writable_; }
  const std::uint8_t* data() const { return pixels_; }
  std::size_t size() const;
  const std::filesystem::path& path() const { return path_; }

  // Writer only: waits briefly for readers to finish, locks the buffer exclusively and marks `generation` as
  // being written. Not held when the lock could not be had or the mark could not be written.
  FrameWriteGuard beginFrameWrite(std::uint64_t generation);

  // Writer only: publishes one finished frame (bufferLength bytes, 5,120 per row): under the exclusive lock, marks
  // it as being written, copies it into the mapping and writes the complete state record {generation, timestamp}
  // into the buffer's container (frame_state.bin, rewritten in place). False when the lock could not be had or the
  // record could not be marked (nothing was changed) or the file was cut short during the copy (the frame stays marked
  // as unfinished).
  bool writeFrame(const std::uint8_t* pixels, std::uint64_t generation, double timestamp);

  // Copies the whole frame into destination (720 rows of destinationBytesPerRow >= 5,120 bytes) under a shared
  // lock, whatever the state record says; busy when the writer still holds the buffer after readLockPatience.
  CopyResult copyFrame(std::uint8_t* destination, std::size_t destinationBytesPerRow);

  // The extension's per-tick step: under the shared lock, reads the state record beside frame.raw and copies only
  // when it describes a complete frame that is fresh at `now` (seconds since 1970). With a helper, the lower half of
  // the rows is copied on its thread.
  CopyResult copyFrameIfFresh(double now, std::uint8_t* destination, std::size_t destinationBytesPerRow,
                              dispatch::HelperThread* helper = nullptr);
  // The timestamp of the state record under which copyFrameIfFresh last copied a frame; nothing before that.
  std::optional<double> copiedFrameTimestamp() const { return copiedFrameTimestamp_; }

  // Whether frame.raw's path still names the file that is open here (same device and inode, not a link); false
  // once it was deleted, replaced or made a link, when the owner should open it again.
  bool isStillAtItsPath() const;

 private:
  friend class FrameBridge;
  SharedFrameBuffer(int fd, std::uint8_t* pixels, bool writable, std::filesystem::path path);
  void release();
  // Takes the shared lock, waiting up to readLockPatience for a writer to finish.
  bool lockForReading();
  CopyResult copyLocked(std::optional<double> freshAt, std::uint8_t* destination, std::size_t destinationBytesPerRow,
                        dispatch::HelperThread* helper);

  int fd_ = -1;
  std::uint8_t* pixels_ = nullptr;
  bool writable_ = false;
  std::filesystem::path path_;  // frame.raw in its container
  // The writer's state record, written only under the exclusive lock; apart, so that guards keep it across moves.
  std::unique_ptr<FrameStateFile> stateFile_;
  std::optional<double> copiedFrameTimestamp_;
};

}  // namespace vidlark
