#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vidlark {

// The frame state record of frame_state.bin: how many frames were published and when the last one was.
// On disk it is exactly 16 bytes: the generation as unsigned 64-bit little-endian, then the timestamp as IEEE 754
// binary64 little-endian.
struct FrameState {
  static constexpr std::size_t encodedSize = 16;

  std::uint64_t generation = 0;
  // Wall-clock time of the write, seconds since 1970-01-01 00:00:00 UTC.
  double timestamp = 0;

  // The record a writer puts down before it changes a frame's pixels, replaced by the complete one once they are
  // all written. Its timestamp is not a number, so it is never fresh: a reader that finds it (the writer died
  // mid-frame) sends the fill rather than the torn pixels, and so does a reader that knows nothing of the mark.
  static FrameState beingWritten(std::uint64_t generation);
  bool isBeingWritten() const;

  std::array<std::uint8_t, encodedSize> encoded() const;
  // Nothing unless the bytes are exactly one record long.
  static std::optional<FrameState> decode(std::span<const std::uint8_t> bytes);

  friend bool operator==(const FrameState&, const FrameState&) = default;
};

}  // namespace vidlark
