#pragma once

#include <cstdint>
#include <optional>

namespace vidlark::cmio {

// A rational time: value / timescale seconds. A timescale of 0 marks an invalid time ("not given").
struct MediaTime {
  std::int64_t value = 0;
  std::int32_t timescale = 0;

  static constexpr MediaTime invalid() { return MediaTime{}; }
  static constexpr MediaTime fromNanoseconds(std::int64_t nanoseconds) { return MediaTime{nanoseconds, 1'000'000'000}; }

  constexpr bool isValid() const { return timescale > 0; }
  constexpr double seconds() const { return isValid() ? static_cast<double>(value) / timescale : 0.0; }

  friend constexpr bool operator==(const MediaTime& a, const MediaTime& b) {
    if (!a.isValid() || !b.isValid()) {
      return a.isValid() == b.isValid();
    }
    // Same rational value, whatever the timescales.
    return static_cast<__int128>(a.value) * b.timescale == static_cast<__int128>(b.value) * a.timescale;
  }
};

}  // namespace vidlark::cmio
