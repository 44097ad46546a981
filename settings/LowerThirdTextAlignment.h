/*
 * Declares the bar-text alignment, a list of all its cases, the conversions to and from the stored
 * name, and a std::hash so the enum can key unordered containers.
 */
#pragma once

#include <QStringView>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace vidlark {

// Where bar text that fits is placed. Stored by raw value, the case name.
enum class LowerThirdTextAlignment { leading, center, trailing };

// Listed as leading, center, trailing; both parsers search in this order.
inline constexpr std::array<LowerThirdTextAlignment, 3> allLowerThirdTextAlignments = {
    LowerThirdTextAlignment::leading, LowerThirdTextAlignment::center, LowerThirdTextAlignment::trailing};

std::string_view rawValue(LowerThirdTextAlignment alignment);
std::optional<LowerThirdTextAlignment> lowerThirdTextAlignmentFromRawValue(std::string_view raw);
std::optional<LowerThirdTextAlignment> lowerThirdTextAlignmentFromRawValue(QStringView raw);

}  // namespace vidlark

template <>
struct std::hash<vidlark::LowerThirdTextAlignment> {
  // Hashes the stored name, so the hash follows the raw value rather than the enumerator's number.
  std::size_t operator()(vidlark::LowerThirdTextAlignment alignment) const noexcept {
    return std::hash<std::string_view>()(vidlark::rawValue(alignment));
  }
};
