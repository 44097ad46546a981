#pragma once

#include <cstdint>
#include <string>

namespace vidlark::cmio {

using FourCharCode = std::uint32_t;

// 'virt' -> 0x76697274: the first character in the highest byte.
constexpr FourCharCode fourCharCode(const char (&code)[5]) {
  return (static_cast<FourCharCode>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<FourCharCode>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<FourCharCode>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<FourCharCode>(static_cast<unsigned char>(code[3]));
}

inline std::string fourCharCodeString(FourCharCode code) {
  return {static_cast<char>(code >> 24), static_cast<char>((code >> 16) & 0xff), static_cast<char>((code >> 8) & 0xff),
          static_cast<char>(code & 0xff)};
}

// Pixel formats and transport types this layer knows.
inline constexpr FourCharCode kPixelFormat32BGRA = fourCharCode("BGRA");
inline constexpr FourCharCode kTransportTypeVirtual = fourCharCode("virt");

}  // namespace vidlark::cmio
