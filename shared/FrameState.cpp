/*
 * Turns a FrameState into 16 bytes and back: the generation goes in bytes 0 to 7 and the
 * timestamp's bit pattern in bytes 8 to 15, each least significant byte first. A record is marked
 * as being written by a NaN timestamp.
 */
#include "shared/FrameState.h"

#include <bit>
#include <cmath>
#include <limits>

namespace vidlark {

namespace {

void putLittleEndian(std::uint64_t value, std::uint8_t* out) {
  for (int i = 0; i < 8; ++i) {
    // Byte i takes bits 8i to 8i+7, so the value 0x0102 gives out[0] = 0x02 and out[1] = 0x01
    // whatever the host's byte order.
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::uint64_t getLittleEndian(const std::uint8_t* in) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  }
  return value;
}

}  // namespace

FrameState FrameState::beingWritten(std::uint64_t generation) {
  return FrameState{generation, std::numeric_limits<double>::quiet_NaN()};
}

bool FrameState::isBeingWritten() const {
  return std::isnan(timestamp);
}

std::array<std::uint8_t, FrameState::encodedSize> FrameState::encoded() const {
  std::array<std::uint8_t, encodedSize> bytes{};
  putLittleEndian(generation, bytes.data());
  // bit_cast copies the bit pattern itself, so the NaN of beingWritten survives decode and
  // isBeingWritten still holds on the reader's side.
  putLittleEndian(std::bit_cast<std::uint64_t>(timestamp), bytes.data() + 8);
  return bytes;
}

std::optional<FrameState> FrameState::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != encodedSize) {
    return std::nullopt;
  }
  FrameState state;
  state.generation = getLittleEndian(bytes.data());
  state.timestamp = std::bit_cast<double>(getLittleEndian(bytes.data() + 8));
  return state;
}

}  // namespace vidlark
