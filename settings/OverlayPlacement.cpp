/*
 * Converts each overlay corner to its stored camel-case name and back. One parser takes
 * std::string_view and one takes QStringView; both search allOverlayPlacements and compare against
 * rawValue.
 */
#include "settings/OverlayPlacement.h"

#include <QString>

namespace vidlark {

std::string_view rawValue(OverlayPlacement placement) {
  switch (placement) {
    case OverlayPlacement::topLeft:
      return "topLeft";
    case OverlayPlacement::topRight:
      return "topRight";
    case OverlayPlacement::bottomLeft:
      return "bottomLeft";
    case OverlayPlacement::bottomRight:
      return "bottomRight";
  }
  // Reached only for a value outside the four enumerators; it gives the bottom-right name.
  return "bottomRight";
}

std::optional<OverlayPlacement> overlayPlacementFromRawValue(std::string_view raw) {
  for (const OverlayPlacement placement : allOverlayPlacements) {
    if (rawValue(placement) == raw) {
      return placement;
    }
  }
  return std::nullopt;
}

std::optional<OverlayPlacement> overlayPlacementFromRawValue(QStringView raw) {
  for (const OverlayPlacement placement : allOverlayPlacements) {
    const std::string_view name = rawValue(placement);
    // The comparison is exact and case-sensitive: "topleft" or " topLeft" gives nothing, and the
    // caller then uses its default.
    if (raw == QLatin1StringView(name.data(), static_cast<qsizetype>(name.size()))) {
      return placement;
    }
  }
  return std::nullopt;
}

}  // namespace vidlark
