#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "shared/FrameState.h"

namespace vidlark {

// The mapped pixels of frame.raw (1280 x 720 BGRA, top row first, 5,120 bytes per row) and the descriptor that
// carries its lock. Made by FrameBridge::openSharedBuffer; kept by its owner for the life of the process.
//
// The two processes never see half a frame: the writer renders into memory of its own and holds an exclusive flock
// on frame.raw only while it copies the finished frame in and writes the state record (writeFrame, about a tenth
// of a millisecond); the reader copies under a shared flock. A reader that finds the buffer busy waits for it a
// few milliseconds, and only then tells its caller to resend the previous frame.
class SharedFrameBuffer {
 public:
  // Held while the writer renders one frame straight into the mapping; unlocks when it goes. A guard that could
  // not get the lock (a reader stuck mid-copy for longer than the writer waits) is not held(): the caller must
  // not touch the pixels and should skip the frame and its state write.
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

   private:
    friend class SharedFrameBuffer;
    FrameWriteGuard(int fd, std::uint8_t* pixels) : fd_(fd), pixels_(pixels) {}
    int fd_ = -1;
    std::uint8_t* pixels_ = nullptr;
  };

  static constexpr std::chrono::milliseconds readLockPatience{5};

  enum class CopyResult {
    copied,  // the whole frame was copied
    busy,    // the writer is rendering; nothing was copied, resend the previous frame
    stale,   // no state record, one 0.75 s old or older, or frame.raw cut short; nothing was copied, send the fill
  };

  SharedFrameBuffer(SharedFrameBuffer&& other) noexcept;
  SharedFrameBuffer& operator=(SharedFrameBuffer&& other) noexcept;
  SharedFrameBuffer(const SharedFrameBuffer&) = delete;
  SharedFrameBuffer& operator=(const SharedFrameBuffer&) = delete;
  ~SharedFrameBuffer();

  bool writable() const { return writable_; }
  const std::uint8_t* data() const { return pixels_; }
  std::size_t size() const;

  // Writer only: waits briefly for readers to finish, then locks the buffer exclusively.
  FrameWriteGuard beginFrameWrite();

  // Writer only: publishes one finished frame (bufferLength bytes, 5,120 per row): under the exclusive lock, copies
  // it into the mapping and writes the state record {generation, timestamp} into the buffer's container. False
  // when the lock could not be had; nothing was changed then.
  bool writeFrame(const std::uint8_t* pixels, std::uint64_t generation, double timestamp);

  // Copies the whole frame into destination (720 rows of destinationBytesPerRow >= 5,120 bytes) under a shared
  // lock; busy when the writer still holds the buffer after a wait of up to readLockPatience.
  CopyResult copyFrame(std::uint8_t* destination, std::size_t destinationBytesPerRow);

  // The extension's per-tick step: copies only when the state record is fresh at `now` (seconds since 1970).
  CopyResult copyFrameIfFresh(const std::optional<FrameState>& state, double now, std::uint8_t* destination,
                              std::size_t destinationBytesPerRow);

 private:
  friend class FrameBridge;
  SharedFrameBuffer(int fd, std::uint8_t* pixels, bool writable, std::filesystem::path path)
      : fd_(fd), pixels_(pixels), writable_(writable), path_(std::move(path)) {}
  void release();
  // Takes the shared lock, waiting up to readLockPatience for a writer to finish.
  bool lockForReading();

  int fd_ = -1;
  std::uint8_t* pixels_ = nullptr;
  bool writable_ = false;
  std::filesystem::path path_;  // frame.raw in its container
};

}  // namespace vidlark
