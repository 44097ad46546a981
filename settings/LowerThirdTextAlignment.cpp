/*
 * Converts each bar-text alignment to its stored name and back. Both parsers walk
 * allLowerThirdTextAlignments and compare against rawValue, so a new case needs an entry in both
 * the array and the switch.
 */
#include "settings/LowerThirdTextAlignment.h"

#include <QString>

namespace vidlark {

std::string_view rawValue(LowerThirdTextAlignment alignment) {
  switch (alignment) {
    case LowerThirdTextAlignment::leading:
      return "leading";
    case LowerThirdTextAlignment::center:
      return "center";
    case LowerThirdTextAlignment::trailing:
      return "trailing";
  }
  // Reached only for a value outside the three enumerators; it gives the center name.
  return "center";
}

std::optional<LowerThirdTextAlignment> lowerThirdTextAlignmentFromRawValue(std::string_view raw) {
  for (const LowerThirdTextAlignment alignment : allLowerThirdTextAlignments) {
    if (rawValue(alignment) == raw) {
      return alignment;
    }
  }
  return std::nullopt;
}

std::optional<LowerThirdTextAlignment> lowerThirdTextAlignmentFromRawValue(QStringView raw) {
  for (const LowerThirdTextAlignment alignment : allLowerThirdTextAlignments) {
    const std::string_view name = rawValue(alignment);
    // Compares the UTF-16 input with the Latin-1 name without converting it. The match is exact
    // and case-sensitive, so "Center" gives nothing.
    if (raw == QLatin1StringView(name.data(), static_cast<qsizetype>(name.size()))) {
      return alignment;
    }
  }
  return std::nullopt;
}

}  // namespace vidlark
