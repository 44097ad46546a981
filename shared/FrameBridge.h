#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "shared/FrameState.h"
#include "shared/SharedFrameBuffer.h"

namespace vidlark {

// The shared frame buffer: the only channel between the application and the camera extension. Two files in the
// app-group container (SharedContainer): frame.raw with the pixels of one finished frame, and frame_state.bin
// with the FrameState record that says how many frames were published and when.
//
// The application opens the buffer writable and publishes each frame with SharedFrameBuffer::writeFrame(), which
// rewrites the record in place under the frame lock; the extension opens it read-only and copies with
// SharedFrameBuffer::copyFrameIfFresh(), which reads the record under the lock. Every operation has a form that
// takes the container folder explicitly; the short forms use SharedContainer::containerURL().
class FrameBridge {
 public:
  FrameBridge() = delete;

  static constexpr int width = 1280;
  static constexpr int height = 720;
  static constexpr int bytesPerPixel = 4;
  static constexpr std::size_t bytesPerRow = 5120;
  static constexpr std::size_t bufferLength = 3686400;
  // A record younger than this (in seconds) is fresh.
  static constexpr double freshnessInterval = 0.75;

  static constexpr const char* frameFileName = "frame.raw";
  static constexpr const char* stateFileName = "frame_state.bin";

  // Writable: creates frame.raw (0600) when missing and sets its length, keeping an existing buffer's pixels.
  // Read-only: never creates the file; a file shorter than bufferLength is a failed open. Nothing on any failure
  // or without a container; no descriptor is left open then.
  static std::optional<SharedFrameBuffer> openSharedBuffer(bool writable);
  static std::optional<SharedFrameBuffer> openSharedBuffer(const std::optional<std::filesystem::path>& container,
                                                           bool writable);

  // Replaces frame_state.bin atomically with {generation, now}, for a writer that holds no frame lock. Failures
  // are silent: the next frame writes again.
  static void writeState(std::uint64_t generation);
  static void writeState(const std::optional<std::filesystem::path>& container, std::uint64_t generation,
                         double timestamp);

  // The record, or nothing when the file is missing, unreadable or not exactly 16 bytes long.
  static std::optional<FrameState> readState();
  static std::optional<FrameState> readState(const std::optional<std::filesystem::path>& container);

  // A record was read and now - timestamp is below 0.75 s (a record from the future counts as fresh).
  static bool isFresh(const std::optional<FrameState>& state, double now);

  // The wall clock as seconds since 1970, with its fraction.
  static double wallClockNow();
};

}  // namespace vidlark
