/*
 * Parses and prints 16-byte identifiers in the 8-4-4-4-12 hexadecimal layout.
 */
#include "platform/cmio/Uuid.h"

namespace vidlark::cmio {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool isDashPosition(std::size_t index) {
  return index == 8 || index == 13 || index == 18 || index == 23;
}

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
  // Only exactly 36 characters pass, which lets the loop read text[i + 1] without leaving the
  // string.
  if (text.size() != 36) {
    return std::nullopt;
  }
  Uuid uuid;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Dashes sit at offsets 8, 13, 18 and 23. Every other pair becomes one byte, 32 digits filling
    // all 16 bytes.
    if (isDashPosition(i)) {
      if (text[i] != '-') {
        return std::nullopt;
      }
      ++i;
      continue;
    }
    const int high = hexValue(text[i]);
    const int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0 || isDashPosition(i + 1)) {
      return std::nullopt;
    }
    // For the digits "0C", high is 0 and low is 12, giving the byte 12.
    uuid.bytes_[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  return uuid;
}

std::string Uuid::string() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // A dash goes before bytes 4, 6, 8 and 10, which rebuilds the 8-4-4-4-12 groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      text.push_back('-');
    }
    text.push_back(kDigits[bytes_[i] >> 4]);
    text.push_back(kDigits[bytes_[i] & 0x0f]);
  }
  return text;
}

}  // namespace vidlark::cmio
