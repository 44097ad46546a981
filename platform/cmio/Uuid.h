#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vidlark::cmio {

// A 128-bit identifier of a device or stream; clients remember cameras by it.
class Uuid {
 public:
  // "0C251023-D673-4340-86E9-1517AF1B0D01": 8-4-4-4-12 hexadecimal digits, either case.
  static std::optional<Uuid> parse(std::string_view text);

  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  // Upper-case canonical form.
  std::string string() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace vidlark::cmio
